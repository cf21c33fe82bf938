#pragma once
// Messages: per-type double buffers. A message is readable in the frame it is
// written and in the next; each reader keeps its own cursor and sees each
// message once, in write order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ecs/world.hpp"

namespace engine {

// A growable sequence whose elements never move: fixed-size chunks, kept
// when cleared so that a steady frame allocates nothing.
template <class I>
class MessageBuffer {
public:
    static constexpr std::size_t chunk_size = 64;

    MessageBuffer() = default;
    MessageBuffer(const MessageBuffer& o) {
        for (std::size_t i = 0; i < o.size_; ++i) push_back(o[i]);
    }
    MessageBuffer(MessageBuffer&& o) noexcept { swap(o); }
    MessageBuffer& operator=(MessageBuffer o) noexcept {
        swap(o);
        return *this;
    }
    ~MessageBuffer() { clear(); }
    void swap(MessageBuffer& o) noexcept {
        chunks_.swap(o.chunks_);
        std::swap(tail_, o.tail_);
        std::swap(size_, o.size_);
    }

    void push_back(I value) {
        std::size_t offset = size_ % chunk_size;
        if (offset == 0) [[unlikely]] tail_ = chunk(size_ / chunk_size);
        new (tail_ + offset) I(std::move(value));
        ++size_;
    }
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<I>)
            for (std::size_t i = 0; i < size_; ++i) element(i).~I();
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const I& operator[](std::size_t i) const { return const_cast<MessageBuffer*>(this)->element(i); }
    const I& front() const { return (*this)[0]; }
    const I& back() const { return (*this)[size_ - 1]; }
    // Element i and the end of the run of elements stored after it.
    const I* run_at(std::size_t i, const I*& run_end) const {
        const I* base = std::launder(reinterpret_cast<const I*>(chunks_[i / chunk_size].get()));
        std::size_t filled = std::min(chunk_size, size_ - i / chunk_size * chunk_size);
        run_end = base + filled;
        return base + i % chunk_size;
    }

private:
    struct alignas(I) Slot {
        std::byte bytes[sizeof(I)];
    };
    I* chunk(std::size_t c) {
        if (c == chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(chunk_size));
        return reinterpret_cast<I*>(chunks_[c].get());
    }
    I& element(std::size_t i) {
        return *std::launder(reinterpret_cast<I*>(chunks_[i / chunk_size].get()) + i % chunk_size);
    }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    I* tail_ = nullptr;
    std::size_t size_ = 0;
};

template <class T>
class Messages {
public:
    struct Instance {
        std::uint64_t id;
        T message;
    };
    // Writing while a range is read never moves the messages the reader
    // holds references to.
    using Buffer = MessageBuffer<Instance>;

    void write(T message) { current_.push_back({next_id_++, std::move(message)}); }

    template <class It>
    void write_batch(It first, It last) {
        for (; first != last; ++first) write(*first);
    }

    // Called once per frame: the previous frame's messages go.
    void update() {
        previous_.clear();
        previous_.swap(current_);
    }

    std::uint64_t next_id() const { return next_id_; }
    std::uint64_t oldest_id() const {
        if (!previous_.empty()) return previous_.front().id;
        if (!current_.empty()) return current_.front().id;
        return next_id_;
    }
    std::size_t size() const { return previous_.size() + current_.size(); }
    bool empty() const { return size() == 0; }
    const Buffer& previous() const { return previous_; }
    const Buffer& current() const { return current_; }
    void clear() {
        previous_.clear();
        current_.clear();
    }

private:
    Buffer previous_;
    Buffer current_;
    std::uint64_t next_id_ = 0;
};

// The unread part of both buffers, from a cursor, as it stood when read:
// messages written while it is iterated (even by the same system) are not in
// it, and are read next time.
template <class T>
class MessageRange {
public:
    using Instance = typename Messages<T>::Instance;
    using Buffer = typename Messages<T>::Buffer;

    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const MessageRange* range, std::size_t position) : range_(range), position_(position) { locate(); }
        const T& operator*() const { return item_->message; }
        const T* operator->() const { return &item_->message; }
        iterator& operator++() {
            ++position_;
            if (++item_ == run_end_) locate();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& o) const { return position_ == o.position_; }

    private:
        void locate() {
            if (position_ < range_->size_) item_ = range_->run_at(position_, run_end_);
        }
        const MessageRange* range_ = nullptr;
        std::size_t position_ = 0;
        const Instance* item_ = nullptr;
        const Instance* run_end_ = nullptr;
    };

    MessageRange() = default;
    MessageRange(const Buffer* a, std::size_t a_start, const Buffer* b, std::size_t b_start)
        : a_(a),
          b_(b),
          a_start_(a_start),
          b_start_(b_start),
          in_a_(a ? a->size() - a_start : 0),
          size_(in_a_ + (b ? b->size() - b_start : 0)) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size_); }
    const T& at(std::size_t i) const {
        if (i < in_a_) return (*a_)[a_start_ + i].message;
        return (*b_)[b_start_ + (i - in_a_)].message;
    }
    const T& back() const { return at(size_ - 1); }

private:
    const Instance* run_at(std::size_t i, const Instance*& run_end) const {
        if (i < in_a_) {
            const Instance* item = a_->run_at(a_start_ + i, run_end);
            // Stop the run where this range's part of the older buffer ends.
            if (std::size_t(run_end - item) > in_a_ - i) run_end = item + (in_a_ - i);
            return item;
        }
        return b_->run_at(b_start_ + (i - in_a_), run_end);
    }

    const Buffer* a_ = nullptr;
    const Buffer* b_ = nullptr;
    std::size_t a_start_ = 0;
    std::size_t b_start_ = 0;
    std::size_t in_a_ = 0;
    std::size_t size_ = 0;
};

namespace detail {
template <class T>
MessageRange<T> unread(const Messages<T>& messages, std::uint64_t& cursor) {
    auto start_in = [&](const typename Messages<T>::Buffer& v) {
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
