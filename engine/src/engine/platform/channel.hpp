#pragma once
// An unbounded channel between threads: any number of senders (copyable), one
// receiver (movable). A receive never waits, and tells "nothing yet" from "every
// sender is gone". Values sent after the receiver went away are dropped on the
// sender's thread.
//
//   auto [sender, receiver] = engine::channel<Outcome>();
//   std::thread([sender] { sender.send(work()); }).detach();
//   TryReceive<Outcome> got = receiver.try_receive();   // Value, Empty or Disconnected

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace engine {

template <class T> struct ChannelShared {
    std::mutex lock;
    std::deque<T> values;
    std::size_t senders = 0;
    bool receiver_alive = true;
};

enum class ReceiveStatus { Value, Empty, Disconnected };

template <class T> struct TryReceive {
    ReceiveStatus status = ReceiveStatus::Empty;
    std::optional<T> value;  // Value
};

template <class T> class Sender {
public:
    explicit Sender(std::shared_ptr<ChannelShared<T>> shared) : shared_(std::move(shared)) {
        std::lock_guard guard(shared_->lock);
        ++shared_->senders;
    }
    Sender(const Sender& other) : Sender(other.shared_) {}
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~Sender() {
        if (!shared_) return;
        std::lock_guard guard(shared_->lock);
        --shared_->senders;
    }

    // False when the receiver is gone; the value is then destroyed here, outside the lock.
    bool send(T value) const {
        {
            std::lock_guard guard(shared_->lock);
            if (shared_->receiver_alive) {
                shared_->values.push_back(std::move(value));
                return true;
            }
        }
        return false;
    }

private:
    std::shared_ptr<ChannelShared<T>> shared_;
};

template <class T> class Receiver {
public:
    explicit Receiver(std::shared_ptr<ChannelShared<T>> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        Receiver old(std::move(*this));
        shared_ = std::move(other.shared_);
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
        if (!shared_) return;
        std::deque<T> unread;
        std::lock_guard guard(shared_->lock);
        shared_->receiver_alive = false;
        unread.swap(shared_->values);
        // `unread` goes after the lock: a value's destructor may take time (a socket closing)
    }

    // Values sent before the last sender went away are still received, in order.
    TryReceive<T> try_receive() {
        std::lock_guard guard(shared_->lock);
        if (!shared_->values.empty()) {
            TryReceive<T> got{ReceiveStatus::Value, std::move(shared_->values.front())};
            shared_->values.pop_front();
            return got;
        }
        return {shared_->senders == 0 ? ReceiveStatus::Disconnected : ReceiveStatus::Empty, std::nullopt};
    }

private:
    std::shared_ptr<ChannelShared<T>> shared_;
};

template <class T> std::pair<Sender<T>, Receiver<T>> channel() {
    auto shared = std::make_shared<ChannelShared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace engine
