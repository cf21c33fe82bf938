/*
 * Turns typed requests into closures on a CommandQueue, while noting which types those closures
 * will write. Commands is a small handle of pointers that EntityCommands and ChildSpawner copy, so
 * every copy appends to the same queue and the order of calls across them is the order of
 * application. An entity's id is taken from the world at once, but its components and its place in
 * the hierarchy wait in the queue. Closures capture values and ids, not the handles, which may be
 * gone when the queue runs.
 */
#pragma once
// Commands: deferred spawns, inserts, removals, despawns and resource changes,
// applied in issue order after the system that queued them. Spawning returns
// the new id at once. Note: "insert, then has" inside one system is false.
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "engine/ecs/access.hpp"
#include "engine/ecs/command_queue.hpp"
#include "engine/ecs/ecs_fwd.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/world.hpp"

namespace engine {

// `observe` reads the event's type id from `event_out` after this returns and registers the system
// under it.
template <class F>
std::shared_ptr<System> make_observer_system(F&& f, TypeId* event_out);

namespace detail {
// The component types an insert or removal of `T` writes: a bundle's parts,
// and both sides of the hierarchy for `Parent`.
template <class T>
struct WrittenComponents {
    static void note(const CommandWrites& writes) { writes.note<T>(); }
};
// Recurses through nested bundles: `std::tuple<A, std::tuple<B, Parent>>` notes A, B, Parent and
// Children.
template <class... T>
struct WrittenComponents<std::tuple<T...>> {
    static void note(const CommandWrites& writes) { (WrittenComponents<std::decay_t<T>>::note(writes), ...); }
};
template <>
struct WrittenComponents<Parent> {
    static void note(const CommandWrites& writes) {
        writes.note<Parent>();
        writes.note<Children>();
    }
};
}  // namespace detail

// Owns neither the world nor the queue; both must outlive it and its copies.
class Commands {
public:
    Commands(World* world, CommandQueue* queue, CommandWrites writes = {})
        : world_(world), queue_(queue), writes_(writes) {}

    template <class... C>
    EntityCommands spawn(C&&... components);
    EntityCommands spawn_empty();
    EntityCommands entity(Entity e);

    template <class R>
    void insert_resource(R value) {
        writes_.note<R>();
        // The closure owns the value and is `mutable` so that it can move it out, which is sound
        // because a command runs at most once.
        queue_->push([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
    }
    template <class R>
    void init_resource() {
        writes_.note<R>();
        queue_->push([](World& w) { w.init_resource<R>(); });
    }
    template <class R>
    void remove_resource() {
        writes_.note<R>();
        queue_->push([](World& w) { w.remove_resource<R>(); });
    }
    template <class M>
    void write_message(M message) {
        writes_.note<M>();
        queue_->push([m = std::move(message)](World& w) mutable { w.write_message(std::move(m)); });
    }
    template <class E>
    void trigger(E event) {
        queue_->push([e = std::move(event)](World& w) mutable { w.trigger(std::move(e)); });
    }
    template <class E>
    void trigger_targets(E event, Entity target) {
        queue_->push([e = std::move(event), target](World& w) mutable { w.trigger_targets(std::move(e), target); });
    }
    // Any deferred change to the world.
    template <class F>
    void queue(F&& f) {
        // Notes no writes, since the closure's type does not tell them; ChildSpawner::spawn notes
        // the hierarchy itself before calling this.
        queue_->push(std::forward<F>(f));
    }

    World& world_for_reading() const { return *world_; }

private:
    friend class EntityCommands;
    friend class ChildSpawner;
    void note_hierarchy() const { detail::WrittenComponents<Parent>::note(writes_); }

    World* world_;
    CommandQueue* queue_;
    CommandWrites writes_;
};

class EntityCommands {
public:
    EntityCommands(Commands commands, Entity e, bool spawned = false)
        : commands_(commands), entity_(e), spawned_(spawned) {}

    Entity id() const { return entity_; }

    template <class... C>
    EntityCommands& insert(C&&... components) {
        // Noting goes by type alone, so it can come before the components are forwarded. A
        // `Parent` here counts as a write to `Children` too.
        if (!spawned_) (detail::WrittenComponents<std::decay_t<C>>::note(commands_.writes_), ...);
        // Copies or moves the components into a tuple now, so the caller's arguments may die
        // before the queue runs. All parts reach the world in a single `insert` call.
        commands_.queue_->push([e = entity_, bundle = std::make_tuple(std::decay_t<C>(std::forward<C>(components))...)](
                                   World& w) mutable {
            std::apply([&](auto&&... parts) { w.insert(e, std::move(parts)...); }, std::move(bundle));
        });
        return *this;
    }
    template <class... T>
    EntityCommands& remove() {
        if (!spawned_) (detail::WrittenComponents<T>::note(commands_.writes_), ...);
        // One world call per type, in the order the types are listed.
        commands_.queue_->push([e = entity_](World& w) { (w.remove<T>(e), ...); });
        return *this;
    }
    void despawn() {
        commands_.queue_->push([e = entity_](World& w) { w.despawn(e); });
    }
    EntityCommands& despawn_descendants() {
        commands_.queue_->push([e = entity_](World& w) { w.despawn_descendants(e); });
        return *this;
    }
    EntityCommands& add_child(Entity child) {
        if (!spawned_) commands_.note_hierarchy();
        commands_.queue_->push([e = entity_, child](World& w) { w.add_child(e, child); });
        return *this;
    }
    EntityCommands& insert_child(std::size_t position, Entity child) {
        if (!spawned_) commands_.note_hierarchy();
        commands_.queue_->push([e = entity_, position, child](World& w) { w.insert_child(e, position, child); });
        return *this;
    }
    EntityCommands& set_parent(Entity parent) {
        if (!spawned_) commands_.note_hierarchy();
        // The same world operation as `add_child`, with the roles swapped: this entity is the
        // child.
        commands_.queue_->push([e = entity_, parent](World& w) { w.add_child(parent, e); });
        return *this;
    }
    EntityCommands& remove_parent() {
        if (!spawned_) commands_.note_hierarchy();
        commands_.queue_->push([e = entity_](World& w) { w.remove_parent(e); });
        return *this;
    }
    // Runs `build` at once with a spawner whose entities become children.
    template <class F>
    EntityCommands& with_children(F&& build);

    // Adds an observer on this entity; its first parameter is `Trigger<E>`.
    template <class F>
    EntityCommands& observe(F&& observer) {
        TypeId event = 0;
        // Built now, not when the queue runs, because the closure below captures both the system
        // and the `event` this call fills in.
        std::shared_ptr<System> system = make_observer_system(std::forward<F>(observer), &event);
        commands_.queue_->push([e = entity_, event, system](World& w) mutable {
            // An earlier command may have despawned the entity by now; the observer is then
            // dropped.
            if (w.is_alive(e)) w.add_observer_system(event, e, std::move(system));
        });
        return *this;
    }

    Commands& commands() { return commands_; }

private:
    Commands commands_;
    Entity entity_;
    bool spawned_;  // made by these commands: what it is given writes nothing another system has seen
};

// Spawns entities under one parent. `parent_spawned_` carries over the parent handle's `spawned_`,
// so building a fresh tree notes no hierarchy writes.
class ChildSpawner {
public:
    ChildSpawner(Commands commands, Entity parent, bool parent_spawned = false)
        : commands_(commands), parent_(parent), parent_spawned_(parent_spawned) {}
    template <class... C>
    EntityCommands spawn(C&&... components) {
        EntityCommands child = commands_.spawn(std::forward<C>(components)...);
        // A local copy lets the closure capture the id by value; capturing `this` would dangle, as
        // the spawner in `with_children` is gone before the queue runs.
        Entity parent = parent_;
        if (!parent_spawned_) commands_.note_hierarchy();
        // Queued after the child's own insert, so the child has its components when it is
        // attached.
        commands_.queue([parent, c = child.id()](World& w) { w.add_child(parent, c); });
        return child;
    }
    Entity parent() const { return parent_; }
    Commands& commands() { return commands_; }

private:
    Commands commands_;
    Entity parent_;
    bool parent_spawned_;
};

template <class... C>
EntityCommands Commands::spawn(C&&... components) {
    EntityCommands e = spawn_empty();
    // With no components nothing is queued; the entity exists already.
    if constexpr (sizeof...(C) > 0) e.insert(std::forward<C>(components)...);
    return e;
}

// The one call here that changes the world directly. Discarding the queue does not undo it.
inline EntityCommands Commands::spawn_empty() { return EntityCommands(*this, world_->spawn_empty(), true); }

// The handle counts as not spawned, even for an entity these commands have just made, so its later
// inserts are noted.
inline EntityCommands Commands::entity(Entity e) { return EntityCommands(*this, e); }

template <class F>
EntityCommands& EntityCommands::with_children(F&& build) {
    ChildSpawner spawner(commands_, entity_, spawned_);
    // Runs before this returns, so whatever `build` queues falls between the calls chained before
    // and after it: `spawn(A)` with a child `spawn(B)` queues insert A, insert B, then the
    // attachment.
    build(spawner);
    return *this;
}

}  // namespace engine
