/*
 * Carries out the parts of the world that need no component type at compile time: entity ids,
 * parent links, despawning, observers, resource teardown and tick upkeep. An id pairs an index
 * with a generation that rises on despawn, so a stale id fails `is_alive` even after its index is
 * reused. A despawn runs hooks while the tree is intact, then unlinks the entity, clears its
 * descendants and removes the entity itself. Observers are entities too, so triggering looks up
 * their systems first and runs them afterwards.
 */
#include "engine/ecs/world.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

std::string to_string(Entity entity) {
    if (entity.is_placeholder()) return "placeholder";
    return std::to_string(entity.index) + "v" + std::to_string(entity.generation);
}

void fail_query_storage_changed(std::string_view storage) {
    // The view need not end in a null byte, so its length is passed as the precision.
    std::fprintf(stderr,
                 "engine::ecs: a query driven by %.*s was iterated while that storage changed; only removing the "
                 "current entity is allowed during iteration\n",
                 int(storage.size()), storage.data());
    std::abort();
}

World::World() = default;

World::~World() {
    // Observers hold systems whose command queues may hold closures; drop
    // storages before resources so that nothing outlives what it refers to.
    storages_.clear();
    while (!resource_order_.empty()) {
        TypeId id = resource_order_.back();
        resource_order_.pop_back();
        resources_[id].value = nullptr;
        resources_[id].box.reset();
    }
}

namespace detail {
void throw_missing_resource(const SystemMeta& meta, std::string_view type) {
    throw EcsError("system " + meta.name + " needs the missing resource " + std::string(type));
}
}  // namespace detail

// The id must be in `resource_order_`, because erasing the end iterator is undefined; callers
// check the slot's box first.
void World::drop_resource(TypeId id) {
    resource_order_.erase(std::find(resource_order_.begin(), resource_order_.end(), id));
    ResourceSlot& slot = resources_[id];
    // Cleared before the destructor runs, so the resource is already absent to it.
    slot.value = nullptr;
    // The box moves to a local, so the destructor runs on return, when the slot is already empty
    // and no longer touched.
    std::unique_ptr<ErasedBox> box = std::move(slot.box);
}

// Freed indices are reused last in, first out. Despawning 3v0 raises generation 3 to 1 and frees
// the index, so the next spawn returns 3v1.
Entity World::spawn_empty() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = std::uint32_t(generations_.size());
        generations_.push_back(0);
        alive_.push_back(false);
    }
    alive_[index] = true;
    ++alive_count_;
    return Entity{index, generations_[index]};
}

std::vector<Entity> World::entities() const {
    std::vector<Entity> out;
    out.reserve(alive_count_);
    for (std::uint32_t i = 0; i < generations_.size(); ++i)
        if (alive_[i]) out.push_back({i, generations_[i]});
    return out;
}

// Edits only the parent's list: `child` keeps its `Parent`, which the caller must overwrite,
// remove or despawn with it.
void World::detach_from_parent(Entity child) {
    const Parent* parent = get<Parent>(child);
    if (!parent) return;
    Entity p = parent->entity;
    if (auto children = get_mut<Children>(p)) {
        // Change detection is bypassed so that the list is marked only if the child was really in
        // it.
        auto& list = children.bypass_change_detection().entities;
        auto it = std::find(list.begin(), list.end(), child);
        if (it != list.end()) {
            list.erase(it);
            children.set_changed();
        }
    }
}

void World::insert_child(Entity parent, std::size_t position, Entity child) {
    if (!is_alive(parent) || !is_alive(child) || parent == child) return;
    // Refuse to make an entity its own ancestor.
    for (const Parent* p = get<Parent>(parent); p; p = get<Parent>(p->entity))
        if (p->entity == child) return;
    // Comes after the refusals, so a refused call leaves the old links whole, and before `Parent`
    // is overwritten, because it reads the former parent.
    detach_from_parent(child);
    storage<Parent>().insert(child, Parent{parent}, change_tick_);
    if (!has<Children>(parent)) storage<Children>().insert(parent, Children{}, change_tick_);
    auto children = get_mut<Children>(parent);
    auto& list = children->entities;
    // Clamped after the detach, so a move within one parent counts positions without the child:
    // moving a to 2 in [a, b, c] gives [b, c, a].
    if (position > list.size()) position = list.size();
    list.insert(list.begin() + std::ptrdiff_t(position), child);
}

void World::add_child(Entity parent, Entity child) { insert_child(parent, SIZE_MAX, child); }

void World::remove_parent(Entity child) {
    if (!is_alive(child)) return;
    detach_from_parent(child);
    if (StorageBase* s = storage_ptr(type_id<Parent>())) s->remove(child.index);
}

// Expects a live entity and leaves parent and child links to the caller.
void World::despawn_one(Entity e) {
    // Observers of this entity go with it.
    if (const ObservedBy* observed = get<ObservedBy>(e)) {
        // Copied because despawning an observer removes components, which can move the
        // `ObservedBy` storage.
        std::vector<Entity> observers = observed->observers;
        for (Entity o : observers)
            if (o != e && is_alive(o)) despawn_one(o);
    }
    for (auto& s : storages_)
        if (s) s->remove(e.index);
    alive_[e.index] = false;
    ++generations_[e.index];
    free_.push_back(e.index);
    --alive_count_;
}

void World::set_despawn_hook_erased(TypeId type, DespawnHook hook) {
    for (auto& [hooked, existing] : despawn_hooks_)
        if (hooked == type) {
            existing = hook;
            return;
        }
    despawn_hooks_.emplace_back(type, hook);
}

void World::run_despawn_hooks(Entity root, bool descendants_only) {
    // Hooked components are few (what the pointer hovers): each holder is
    // checked for lying under `root`, rather than the tree walked for them.
    for (std::size_t k = 0; k < despawn_hooks_.size(); ++k) {
        // Copied by value, as a hook may register another and reallocate the vector.
        const auto [type, hook] = despawn_hooks_[k];
        StorageBase* s = storage_ptr(type);
        if (!s || s->size() == 0) continue;
        // Gathered first, since removals and hooks change the storage being walked.
        std::vector<Entity> doomed;
        for (Entity e : s->entities()) {
            bool under = !descendants_only && e == root;
            for (const Parent* p = get<Parent>(e); p && !under; p = get<Parent>(p->entity)) under = p->entity == root;
            if (under) doomed.push_back(e);
        }
        for (Entity e : doomed) {
            // Taken off first, so that a hook despawning it again does not run twice.
            if (!is_alive(e) || !s->remove(e.index)) continue;
            hook(*this, e);
        }
    }
}

bool World::despawn(Entity e) {
    if (!is_alive(e)) return false;
    run_despawn_hooks(e, false);
    if (!is_alive(e)) return true;  // a hook took it already
    // Needs the entity alive with its `Parent` still stored, so it precedes `despawn_one`.
    detach_from_parent(e);
    despawn_descendants_now(e);
    despawn_one(e);
    return true;
}

void World::despawn_descendants(Entity e) {
    if (!is_alive(e)) return;
    run_despawn_hooks(e, true);
    despawn_descendants_now(e);
}

void World::despawn_descendants_now(Entity e) {
    // Checked again because a hook may have despawned the entity since the caller's check.
    if (!is_alive(e)) return;
    const Children* children = get<Children>(e);
    if (!children) return;
    // Despawning children can move the `Children` storage, so the walk uses a copy. The original
    // is emptied up front, leaving no dead ids on an entity that stays.
    std::vector<Entity> list = children->entities;
    if (auto c = get_mut<Children>(e)) c->entities.clear();
    for (Entity child : list) {
        // A child may already be gone as an observer of an earlier sibling.
        if (!is_alive(child)) continue;
        despawn_descendants_now(child);
        despawn_one(child);
    }
}

void World::update_messages() {
    for (auto updater : message_updaters_) updater(*this);
}

Entity World::add_observer_system(TypeId event, Entity target, std::shared_ptr<System> system) {
    system->initialize(*this);
    Entity observer = spawn_empty();
    storage<Observer>().insert(observer, Observer{event, target, std::move(system)}, change_tick_);
    if (!target.is_placeholder() && is_alive(target)) {
        if (!has<ObservedBy>(target)) storage<ObservedBy>().insert(target, ObservedBy{}, change_tick_);
        storage<ObservedBy>().get(target.index)->observers.push_back(observer);
    }
    return observer;
}

void World::trigger_erased(TypeId event, void* payload, Entity target) {
    // Holding the systems by shared pointer lets a run add or despawn observers: one added waits
    // for the next trigger, and one despawned midway still runs this time.
    std::vector<std::shared_ptr<System>> matching;
    if (target.is_placeholder()) {
        if (auto* s = static_cast<Storage<Observer>*>(storage_ptr(type_id<Observer>()))) {
            for (std::uint32_t slot = 0; slot < s->size(); ++slot) {
                const Observer& o = s->value(slot);
                if (o.event == event && o.target.is_placeholder()) matching.push_back(o.system);
            }
        }
    } else {
        const ObservedBy* observed = get<ObservedBy>(target);
        if (!observed) return;
        // Despawning an observer does not take it off this list; its stale id gets null here and
        // is skipped.
        for (Entity oe : observed->observers)
            if (const Observer* o = get<Observer>(oe); o && o->event == event) matching.push_back(o->system);
    }
    for (auto& system : matching) {
        SystemMeta& meta = system->meta();
        // A system may trigger its own event again while running; restoring these gives the outer
        // run its payload and target back.
        void* saved_event = meta.trigger_event;
        Entity saved_target = meta.trigger_target;
        meta.trigger_event = payload;
        meta.trigger_target = target;
        system->run(*this);
        meta.trigger_event = saved_event;
        meta.trigger_target = saved_target;
    }
}

bool World::check_change_ticks() {
    // Unsigned subtraction keeps this distance right when the tick wraps past zero.
    if (change_tick_.relative_to(last_check_tick_) < Tick::check_threshold) return false;
    // Clamping caps ages at 3,258,167,296; another 518,400,000 ticks bring that to 3,776,567,296,
    // still below the 32-bit wrap.
    for (auto& s : storages_)
        if (s) s->check_ticks(change_tick_);
    for (auto& r : resources_) {
        r.ticks.added.check(change_tick_);
        r.ticks.changed.check(change_tick_);
    }
    last_check_tick_ = change_tick_;
    return true;
}

}  // namespace engine
