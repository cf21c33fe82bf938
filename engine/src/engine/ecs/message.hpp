#pragma once
// Messages: per-type double buffers. A message is readable in the frame it is
// written and in the next; each reader keeps its own cursor and sees each
// message once, in write order.
#include <cstdint>
#include <vector>

#include "engine/ecs/world.hpp"

namespace engine {

template <class T>
class Messages {
public:
    struct Instance {
        std::uint64_t id;
        T message;
    };

    void write(T message) { current_.push_back({next_id_++, std::move(message)}); }

    template <class It>
    void write_batch(It first, It last) {
        for (; first != last; ++first) write(*first);
    }

    // Called once per frame: the previous frame's messages go.
    void update() {
        previous_.clear();
        std::swap(previous_, current_);
    }

    std::uint64_t next_id() const { return next_id_; }
    std::uint64_t oldest_id() const {
        if (!previous_.empty()) return previous_.front().id;
        if (!current_.empty()) return current_.front().id;
        return next_id_;
    }
    std::size_t size() const { return previous_.size() + current_.size(); }
    bool empty() const { return size() == 0; }
    const std::vector<Instance>& previous() const { return previous_; }
    const std::vector<Instance>& current() const { return current_; }
    void clear() {
        previous_.clear();
        current_.clear();
    }

private:
    std::vector<Instance> previous_;
    std::vector<Instance> current_;
    std::uint64_t next_id_ = 0;
};

// The unread part of both buffers, from a cursor.
template <class T>
class MessageRange {
public:
    using Instance = typename Messages<T>::Instance;

    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const MessageRange* range, std::size_t position) : range_(range), position_(position) {}
        const T& operator*() const { return range_->at(position_); }
        const T* operator->() const { return &range_->at(position_); }
        iterator& operator++() {
            ++position_;
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++position_;
            return old;
        }
        bool operator==(const iterator& o) const { return position_ == o.position_; }

    private:
        const MessageRange* range_ = nullptr;
        std::size_t position_ = 0;
    };

    MessageRange() = default;
    MessageRange(const std::vector<Instance>* a, std::size_t a_start, const std::vector<Instance>* b,
                 std::size_t b_start)
        : a_(a), b_(b), a_start_(a_start), b_start_(b_start) {}

    std::size_t size() const { return (a_ ? a_->size() - a_start_ : 0) + (b_ ? b_->size() - b_start_ : 0); }
    bool empty() const { return size() == 0; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }
    const T& at(std::size_t i) const {
        std::size_t in_a = a_ ? a_->size() - a_start_ : 0;
        if (i < in_a) return (*a_)[a_start_ + i].message;
        return (*b_)[b_start_ + (i - in_a)].message;
    }
    const T& back() const { return at(size() - 1); }

private:
    const std::vector<Instance>* a_ = nullptr;
    const std::vector<Instance>* b_ = nullptr;
    std::size_t a_start_ = 0;
    std::size_t b_start_ = 0;
};

namespace detail {
template <class T>
MessageRange<T> unread(const Messages<T>& messages, std::uint64_t& cursor) {
    auto start_in = [&](const std::vector<typename Messages<T>::Instance>& v) {
        if (v.empty() || cursor <= v.front().id) return std::size_t(0);
        std::uint64_t skip = cursor - v.front().id;
        return skip >= v.size() ? v.size() : std::size_t(skip);
    };
    MessageRange<T> range(&messages.previous(), start_in(messages.previous()), &messages.current(),
                          start_in(messages.current()));
    cursor = messages.next_id();
    return range;
}
}  // namespace detail

// A system's reader: `read()` returns what it has not seen yet and moves its cursor.
template <class T>
class MessageReader {
public:
    MessageReader(const Messages<T>* messages, std::uint64_t* cursor) : messages_(messages), cursor_(cursor) {}

    MessageRange<T> read() { return detail::unread(*messages_, *cursor_); }
    std::size_t len() const {
        std::uint64_t c = *cursor_;
        return detail::unread(*messages_, c).size();
    }
    bool is_empty() const { return len() == 0; }
    // Marks everything as read.
    void clear() { *cursor_ = messages_->next_id(); }

private:
    const Messages<T>* messages_;
    std::uint64_t* cursor_;
};

template <class T>
class MessageWriter {
public:
    explicit MessageWriter(Messages<T>* messages) : messages_(messages) {}
    void write(T message) { messages_->write(std::move(message)); }
    void send(T message) { write(std::move(message)); }

private:
    Messages<T>* messages_;
};

template <class T>
void World::add_message() {
    if (has_resource<Messages<T>>()) return;
    insert_resource(Messages<T>{});
    message_types_.push_back(type_id<T>());
    message_updaters_.push_back(+[](World& world) {
        if (auto* m = world.get_resource<Messages<T>>()) m->update();
    });
}

template <class T>
void World::write_message(T message) {
    auto* messages = get_resource<Messages<T>>();
    if (!messages) throw EcsError("message type not registered: " + std::string(type_name<T>()));
    messages->write(std::move(message));
}

}  // namespace engine
