#pragma once
// Typed stores of run-time assets (meshes, images, materials) behind
// generational handles: a handle to a removed asset never reaches the asset
// that reuses its slot.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class T>
struct Handle {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;

    bool is_valid() const { return index != UINT32_MAX; }
    friend bool operator==(const Handle&, const Handle&) = default;
    friend auto operator<=>(const Handle&, const Handle&) = default;
};

template <class T>
struct HandleHash {
    std::size_t operator()(const Handle<T>& h) const {
        return std::hash<std::uint64_t>{}((std::uint64_t(h.generation) << 32) | h.index);
    }
};

// `version` grows on every mutable access, so consumers (the renderer's GPU
// copies) can tell that an asset needs uploading again. Versions are unique
// across every store of a type, so a cache fed by a new store (a test, a
// reloaded world) never mistakes a new asset for an old one.
template <class T>
class Assets {
public:
    Handle<T> add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.alive = true;
        slot.version = next_version();
        ++count_;
        return {index, slot.generation};
    }

    const T* get(Handle<T> handle) const {
        const Slot* slot = find(handle);
        return slot ? &slot->value : nullptr;
    }
    T* get_mut(Handle<T> handle) {
        Slot* slot = const_cast<Slot*>(find(handle));
        if (!slot) return nullptr;
        slot->version = next_version();
        return &slot->value;
    }
    bool contains(Handle<T> handle) const { return find(handle) != nullptr; }
    // 0 for a handle that names nothing.
    std::uint64_t version(Handle<T> handle) const {
        const Slot* slot = find(handle);
        return slot ? slot->version : 0;
    }

    bool remove(Handle<T> handle) {
        Slot* slot = const_cast<Slot*>(find(handle));
        if (!slot) return false;
        slot->value = T{};
        slot->alive = false;
        ++slot->generation;
        free_.push_back(handle.index);
        --count_;
        return true;
    }

    std::size_t size() const { return count_; }

    template <class F>
    void for_each(F&& f) const {
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].alive) f(Handle<T>{i, slots_[i].generation}, slots_[i].value);
    }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 0;
        std::uint64_t version = 0;
        bool alive = false;
    };

    static std::uint64_t next_version() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    const Slot* find(Handle<T> handle) const {
        if (handle.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[handle.index];
        return slot.alive && slot.generation == handle.generation ? &slot : nullptr;
    }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
};

}  // namespace engine
