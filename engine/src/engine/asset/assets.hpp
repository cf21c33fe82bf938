#pragma once
// Typed stores of run-time assets (meshes, images, materials) behind
// generational handles: a handle to a removed asset never reaches the asset
// that reuses its slot.
//
// Handles are strong or weak. `Assets::add` hands out a strong one, and every
// copy of it keeps the asset; when the last strong copy goes, the asset is
// freed by the store's next `free_unused` (once a frame, in `Last`, for the
// stores made with `init_asset_store`). A weak handle (`weak()`, or one made
// from an index and a generation) only names the asset: caches, events and the
// renderer's own tables hold those.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// Where strong handles say that they are gone; any thread may drop one.
struct HandleDrops {
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dropped;  // index, generation
};

// Shared by the copies of one strong handle.
struct StrongRef {
    StrongRef(std::uint32_t i, std::uint32_t g, std::shared_ptr<HandleDrops> d)
        : index(i), generation(g), drops(std::move(d)) {}
    StrongRef(const StrongRef&) = delete;
    StrongRef& operator=(const StrongRef&) = delete;
    ~StrongRef() {
        std::lock_guard lock(drops->mutex);
        drops->dropped.emplace_back(index, generation);
    }
    std::uint32_t index, generation;
    std::shared_ptr<HandleDrops> drops;
};
}  // namespace detail

template <class T>
struct Handle {
    std::uint32_t index = UINT32_MAX;
    std::uint32_t generation = 0;
    std::shared_ptr<detail::StrongRef> strong;  // empty for a weak handle

    Handle() = default;
    Handle(std::uint32_t i, std::uint32_t g, std::shared_ptr<detail::StrongRef> s = nullptr)
        : index(i), generation(g), strong(std::move(s)) {}

    bool is_valid() const { return index != UINT32_MAX; }
    bool is_strong() const { return strong != nullptr; }
    // The same asset, without keeping it.
    Handle weak() const { return Handle(index, generation); }

    // Strong and weak handles of one asset are equal.
    friend bool operator==(const Handle& a, const Handle& b) {
        return a.index == b.index && a.generation == b.generation;
    }
    friend auto operator<=>(const Handle& a, const Handle& b) {
        if (auto c = a.index <=> b.index; c != 0) return c;
        return a.generation <=> b.generation;
    }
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
    Assets() = default;
    Assets(const Assets&) = delete;  // handles report to one store
    Assets& operator=(const Assets&) = delete;
    Assets(Assets&&) = default;
    Assets& operator=(Assets&&) = default;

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
        auto strong = std::make_shared<detail::StrongRef>(index, slot.generation, drops_);
        slot.strong = strong;
        return Handle<T>(index, slot.generation, std::move(strong));
    }

    // A strong handle to the asset a (possibly weak) handle names; an invalid
    // handle when the asset is gone.
    Handle<T> strong(const Handle<T>& handle) {
        Slot* slot = find(handle);
        if (!slot) return {};
        std::shared_ptr<detail::StrongRef> strong = slot->strong.lock();
        if (!strong) {
            // Its last strong handle went but the store has not freed it yet: it stays.
            strong = std::make_shared<detail::StrongRef>(handle.index, handle.generation, drops_);
            slot->strong = strong;
        }
        return Handle<T>(handle.index, handle.generation, std::move(strong));
    }

    const T* get(const Handle<T>& handle) const {
        const Slot* slot = find(handle);
        return slot ? &slot->value : nullptr;
    }
    T* get_mut(const Handle<T>& handle) {
        Slot* slot = find(handle);
        if (!slot) return nullptr;
        slot->version = next_version();
        return &slot->value;
    }
    // Writes that consumers must not see as a change: bounds worked out from
    // the value, a CPU copy dropped once the GPU has it.
    T* get_mut_untracked(const Handle<T>& handle) {
        Slot* slot = find(handle);
        return slot ? &slot->value : nullptr;
    }
    bool contains(const Handle<T>& handle) const { return find(handle) != nullptr; }
    // 0 for a handle that names nothing.
    std::uint64_t version(const Handle<T>& handle) const {
        const Slot* slot = find(handle);
        return slot ? slot->version : 0;
    }

    // Frees the asset now, whatever handles remain (they then name nothing).
    bool remove(const Handle<T>& handle) {
        Slot* slot = find(handle);
        if (!slot) return false;
        [[maybe_unused]] T doomed = std::move(slot->value);  // its own handles drop after the slot is consistent
        slot->value = T{};
        slot->alive = false;
        slot->strong.reset();
        ++slot->generation;
        free_.push_back(handle.index);
        --count_;
        return true;
    }

    // Frees the assets whose last strong handle has gone; returns how many.
    std::size_t free_unused() {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> dropped;
        {
            std::lock_guard lock(drops_->mutex);
            dropped.swap(drops_->dropped);
        }
        std::size_t freed = 0;
        for (const auto& [index, generation] : dropped) {
            const Slot* slot = find(Handle<T>(index, generation));
            if (slot && slot->strong.expired() && remove(Handle<T>(index, generation))) ++freed;
        }
        return freed;
    }

    std::size_t size() const { return count_; }

    // Handles passed to `f` are weak.
    template <class F>
    void for_each(F&& f) const {
        for (std::uint32_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].alive) f(Handle<T>(i, slots_[i].generation), slots_[i].value);
    }

private:
    struct Slot {
        T value{};
        std::uint32_t generation = 0;
        std::uint64_t version = 0;
        bool alive = false;
        std::weak_ptr<detail::StrongRef> strong;
    };

    static std::uint64_t next_version() {
        static std::atomic<std::uint64_t> counter{0};
        return ++counter;
    }

    const Slot* find(const Handle<T>& handle) const {
        if (handle.index >= slots_.size()) return nullptr;
        const Slot& slot = slots_[handle.index];
        return slot.alive && slot.generation == handle.generation ? &slot : nullptr;
    }
    Slot* find(const Handle<T>& handle) { return const_cast<Slot*>(std::as_const(*this).find(handle)); }

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
    std::shared_ptr<detail::HandleDrops> drops_ = std::make_shared<detail::HandleDrops>();
};

}  // namespace engine
