#pragma once
// Sparse-set component storage: a sparse array from entity index to a dense
// slot, and dense arrays of entities, values and ticks. Removal swaps the last
// slot in, so iteration order is deterministic but not insertion order.
#include <cassert>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/tick.hpp"

namespace engine {

class StorageBase {
public:
    explicit StorageBase(std::string_view name) : name_(name) {}
    virtual ~StorageBase() = default;

    std::string_view name() const { return name_; }
    std::size_t size() const { return entities_.size(); }
    // Counts slot additions and removals, so a query can tell that its
    // driving storage changed under it.
    const std::uint64_t& version() const { return version_; }
    const std::vector<Entity>& entities() const { return entities_; }

    static constexpr std::uint32_t npos = UINT32_MAX;

    std::uint32_t slot_of(std::uint32_t index) const {
        return index < sparse_.size() ? sparse_[index] : npos;
    }
    bool contains(std::uint32_t index) const { return slot_of(index) != npos; }
    // The arrays move only when a slot is added, which changes the version.
    const std::uint32_t* sparse_data() const { return sparse_.data(); }
    std::size_t sparse_size() const { return sparse_.size(); }

    ComponentTicks& ticks(std::uint32_t slot) { return ticks_[slot]; }
    ComponentTicks* ticks_data() { return ticks_.data(); }
    const ComponentTicks& ticks(std::uint32_t slot) const { return ticks_[slot]; }

    bool remove(std::uint32_t index) {
        std::uint32_t slot = slot_of(index);
        if (slot == npos) return false;
        std::uint32_t last = std::uint32_t(entities_.size() - 1);
        if (slot != last) {
            move_value(last, slot);
            entities_[slot] = entities_[last];
            ticks_[slot] = ticks_[last];
            sparse_[entities_[slot].index] = slot;
        }
        pop_value();
        entities_.pop_back();
        ticks_.pop_back();
        sparse_[index] = npos;
        ++version_;
        return true;
    }

    void check_ticks(Tick now) {
        for (ComponentTicks& t : ticks_) {
            t.added.check(now);
            t.changed.check(now);
        }
    }

protected:
    std::uint32_t push_slot(Entity entity, Tick tick) {
        if (entity.index >= sparse_.size()) sparse_.resize(std::size_t(entity.index) + 1 + sparse_.size() / 2, npos);
        std::uint32_t slot = std::uint32_t(entities_.size());
        sparse_[entity.index] = slot;
        entities_.push_back(entity);
        ticks_.push_back({tick, tick});
        ++version_;
        return slot;
    }

    virtual void move_value(std::uint32_t from, std::uint32_t to) = 0;
    virtual void pop_value() = 0;

private:
    std::string_view name_;
    std::vector<std::uint32_t> sparse_;
    std::vector<Entity> entities_;
    std::vector<ComponentTicks> ticks_;
    std::uint64_t version_ = 0;
};

template <class T>
class Storage final : public StorageBase {
public:
    explicit Storage(std::string_view name) : StorageBase(name) {}

    T& value(std::uint32_t slot) { return values_[slot]; }
    T* values_data() { return values_.data(); }
    const T& value(std::uint32_t slot) const { return values_[slot]; }

    // Inserting over an existing value replaces it: that counts as a change,
    // not as an addition.
    T& insert(Entity entity, T&& value, Tick tick) {
        std::uint32_t slot = slot_of(entity.index);
        if (slot != npos) {
            values_[slot] = std::move(value);
            ticks(slot).changed = tick;
            return values_[slot];
        }
        push_slot(entity, tick);
        values_.push_back(std::move(value));
        return values_.back();
    }

    T* get(std::uint32_t index) {
        std::uint32_t slot = slot_of(index);
        return slot == npos ? nullptr : &values_[slot];
    }

private:
    void move_value(std::uint32_t from, std::uint32_t to) override { values_[to] = std::move(values_[from]); }
    void pop_value() override { values_.pop_back(); }

    std::vector<T> values_;
};

}  // namespace engine
