#pragma once
// The world: entities, their components, resources and message buffers.
// Single-threaded: nothing here may be called from two threads at once.
// Pointers and references it hands out to a component stay valid until the
// next insert, removal or despawn touching that component type (a storage's
// arrays may move then); to a resource, until that resource is removed or emplaced anew.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/type_info.hpp"
#include "engine/ecs/change.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/ecs/ecs_fwd.hpp"
#include "engine/ecs/storage.hpp"

namespace engine {

// A broken invariant of the framework or of its use (a missing resource, a
// cyclic schedule). It names what is wrong; nothing catches it in the program.
class EcsError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A std::tuple given to `insert` or `spawn` is a bundle: its parts are inserted.
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};

// An observer entity: runs `system` when an event of type `event` is
// triggered on `target` (or globally when the target is a placeholder).
struct Observer {
    TypeId event = 0;
    Entity target;  // the placeholder for a global observer
    std::shared_ptr<System> system;
};

// On an observed entity: its observers, which go when it goes.
struct ObservedBy {
    std::vector<Entity> observers;
};

class World {
public:
    World();
    // Component storages (and with them observers and their queued commands)
    // go first, then resources in reverse order of insertion.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- entities -------------------------------------------------------
    // A new live entity. A freed index is reused with its generation raised,
    // so ids of despawned entities never resolve to the new one.
    Entity spawn_empty();
    // `spawn_empty` then `insert` of the components (bundles unpacked).
    template <class... C>
    Entity spawn(C&&... components) {
        Entity e = spawn_empty();
        insert(e, std::forward<C>(components)...);
        return e;
    }
    // False for despawned (stale) ids and for the placeholder.
    bool is_alive(Entity e) const {
        return e.index < generations_.size() && generations_[e.index] == e.generation && alive_[e.index];
    }
    // Despawns the entity and all its descendants, detaches it from its
    // parent and takes its observers along. A dead entity is passed over
    // (returns false). Despawn hooks run first, while the whole tree is
    // still there.
    bool despawn(Entity e);
    // Despawns the entity's children and theirs; the entity stays, with an
    // empty `Children`. Hooks run for the descendants only.
    void despawn_descendants(Entity e);
    // A despawn hook of component T: when an entity holding T is about to go
    // (itself or with an ancestor), T is taken off it and `hook` runs on it,
    // before anything of the despawned tree goes; the hook may trigger
    // observers and change the world. One hook per type; the last one set holds.
    using DespawnHook = void (*)(World&, Entity);
    template <class T>
    void set_despawn_hook(DespawnHook hook) {
        set_despawn_hook_erased(type_id<T>(), hook);
    }
    std::size_t entity_count() const { return alive_count_; }  // live ones
    // Every live entity, in index order, as a copy.
    std::vector<Entity> entities() const;
    // By entity index, live or not: the current generation and whether it is
    // live. For queries that walk every entity; a spawn may move both arrays.
    const std::vector<std::uint32_t>& generations() const { return generations_; }
    const std::vector<bool>& alive_flags() const { return alive_; }

    // ---- components -----------------------------------------------------
    // Components given as a std::tuple are unpacked (bundles). A dead entity
    // is passed over. A component the entity has is replaced: marked changed,
    // not added. Inserting a `Parent` is `add_child` (refused in the same
    // cases). Marks at the world's current tick.
    template <class... C>
    void insert(Entity e, C&&... components) {
        if (!is_alive(e)) return;
        (insert_one(e, std::forward<C>(components)), ...);
    }
    // Whether there was one to remove. Removing `Parent` also takes the entity
    // out of its parent's `Children`; removing `Children` leaves the children
    // with their `Parent` (use `despawn_descendants` or `remove_parent`).
    // Removal moves the storage's last value into the gap.
    template <class T>
    bool remove(Entity e) {
        if (!is_alive(e)) return false;
        StorageBase* s = storage_ptr(type_id<T>());
        if (!s) return false;
        if constexpr (std::is_same_v<T, Parent>) detach_from_parent(e);
        return s->remove(e.index);
    }
    template <class T>
    bool has(Entity e) const {
        const StorageBase* s = storage_ptr(type_id<T>());
        return s && is_alive(e) && s->contains(e.index);
    }
    // Null when the entity is dead or lacks T. Reading never marks a change.
    template <class T>
    const T* get(Entity e) const {
        if (!is_alive(e)) return nullptr;
        auto* s = static_cast<Storage<T>*>(const_cast<World*>(this)->storage_ptr(type_id<T>()));
        return s ? s->get(e.index) : nullptr;
    }
    // Marks on write, at the world's current tick; change queries of direct
    // world access compare against `last_change_tick`. An empty (null) `Mut`
    // when the entity is dead or lacks T: test it before writing.
    template <class T>
    Mut<T> get_mut(Entity e) {
        if (!is_alive(e)) return {};
        auto* s = static_cast<Storage<T>*>(storage_ptr(type_id<T>()));
        if (!s) return {};
        std::uint32_t slot = s->slot_of(e.index);
        if (slot == StorageBase::npos) return {};
        return Mut<T>(&s->value(slot), ChangeView{&s->ticks(slot), last_change_tick_, change_tick_});
    }
    // T's storage, created empty on first use. A storage lives as long as the
    // world (queries keep pointers to it between runs).
    template <class T>
    Storage<T>& storage() {
        TypeId id = type_id<T>();
        if (id >= storages_.size()) storages_.resize(id + 1);
        if (!storages_[id]) storages_[id] = std::make_unique<Storage<T>>(type_name<T>());
        return static_cast<Storage<T>&>(*storages_[id]);
    }
    // Null until some T has been stored (or `storage<T>` was called).
    StorageBase* storage_ptr(TypeId id) { return id < storages_.size() ? storages_[id].get() : nullptr; }
    const StorageBase* storage_ptr(TypeId id) const { return id < storages_.size() ? storages_[id].get() : nullptr; }

    // ---- hierarchy ------------------------------------------------------
    // Puts `child` at the end of `parent`'s children (moving it from a former
    // parent). Nothing happens when either is dead, when they are the same
    // entity, or when `child` is an ancestor of `parent` (no cycles).
    void add_child(Entity parent, Entity child);
    // `add_child` at `position` among the children, clamped to the end.
    void insert_child(Entity parent, std::size_t position, Entity child);
    // The child becomes a root; it keeps its own children. A dead one is passed over.
    void remove_parent(Entity child);

    // ---- resources ------------------------------------------------------
    // A new resource is added and changed now and is destroyed after those
    // inserted before it. An existing one gets the value assigned in place:
    // changed, same address, same place in the destruction order.
    template <class T>
    T& insert_resource(T value) {
        TypeId id = type_id<T>();
        ResourceSlot& slot = resource_slot(id);
        if (slot.box) {
            *static_cast<T*>(slot.value) = std::move(value);
            slot.ticks.changed = change_tick_;
            return *static_cast<T*>(slot.value);
        }
        return place_resource<T>(id, slot, std::move(value));
    }
    // Builds a resource in place (for types that cannot move), replacing any:
    // the old one is destroyed first (references to it dangle) and the new
    // one counts as added and goes last in the destruction order.
    template <class T, class... A>
    T& emplace_resource(A&&... args) {
        TypeId id = type_id<T>();
        if (resource_slot(id).box) drop_resource(id);
        return place_resource<T>(id, resource_slot(id), std::in_place, std::forward<A>(args)...);
    }
    // Creates the resource with its default value unless it is already there
    // (an existing one is returned untouched, not marked).
    template <class T>
    T& init_resource() {
        if (T* existing = get_resource<T>()) return *existing;
        return insert_resource<T>(T{});
    }
    // Destroys the resource at once; false when there was none. During its
    // destructor the resource already reads as absent.
    template <class T>
    bool remove_resource() {
        TypeId id = type_id<T>();
        if (id >= resources_.size() || !resources_[id].box) return false;
        drop_resource(id);
        return true;
    }
    template <class T>
    bool has_resource() const {
        TypeId id = type_id<T>();
        return id < resources_.size() && resources_[id].box;
    }
    // Null when absent; never marks a change (a write through it is not seen
    // by change detection: use `resource_mut` for that).
    template <class T>
    T* get_resource() {
        TypeId id = type_id<T>();
        return id < resources_.size() ? static_cast<T*>(resources_[id].value) : nullptr;
    }
    template <class T>
    const T* get_resource() const {
        return const_cast<World*>(this)->get_resource<T>();
    }
    // A missing resource here is a set-up error: throws `EcsError` "missing
    // resource <type>".
    template <class T>
    T& resource() {
        if (T* r = get_resource<T>()) return *r;
        throw EcsError("missing resource " + std::string(type_name<T>()));
    }
    template <class T>
    const T& resource() const {
        return const_cast<World*>(this)->resource<T>();
    }
    // Marks on write at the world's current tick; throws as `resource` does.
    template <class T>
    ResMut<T> resource_mut() {
        TypeId id = type_id<T>();
        T& value = resource<T>();
        return ResMut<T>(&value, ChangeView{&resources_[id].ticks, last_change_tick_, change_tick_});
    }
    // Null when absent.
    ComponentTicks* resource_ticks(TypeId id) {
        return id < resources_.size() && resources_[id].box ? &resources_[id].ticks : nullptr;
    }
    // A resource's value and ticks in one lookup; both null when absent.
    struct ResourceAccess {
        void* value = nullptr;
        ComponentTicks* ticks = nullptr;
    };
    ResourceAccess resource_access(TypeId id) {
        if (id >= resources_.size() || !resources_[id].value) return {};
        return {resources_[id].value, &resources_[id].ticks};
    }

    // ---- messages -------------------------------------------------------
    // Registers T's buffers (the resource `Messages<T>`); again is a no-op.
    template <class T>
    void add_message();
    // Throws `EcsError` "message type not registered: <type>" before `add_message<T>`.
    template <class T>
    void write_message(T message);
    // Swaps every message type's buffers; messages older than one frame go.
    // The app runs it at the start of `First`.
    void update_messages();

    // ---- observers ------------------------------------------------------
    // Runs the observers of `event` on `target` (entity-scoped) now, each
    // followed by its own commands, in the order they were added. Observers
    // added meanwhile wait for the next trigger; a dead target runs none.
    template <class E>
    void trigger_targets(E event, Entity target) {
        trigger_erased(type_id<E>(), &event, target);
    }
    // Runs the global observers of `event`, as `trigger_targets` does, in the
    // order of their storage.
    template <class E>
    void trigger(E event) {
        trigger_erased(type_id<E>(), &event, Entity::placeholder());
    }
    // `payload` must point to a live value of the type `event` names; any
    // other is undefined behaviour.
    void trigger_erased(TypeId event, void* payload, Entity target);
    // Spawns an observer entity watching `target` (placeholder: global) and
    // initialises its system. A dead target leaves an observer that never runs.
    Entity add_observer_system(TypeId event, Entity target, std::shared_ptr<System> system);

    // ---- ticks ----------------------------------------------------------
    // The tick the next system runs at, and that direct writes mark with.
    Tick change_tick() const { return change_tick_; }
    // Returns the tick a system runs at and advances the world's tick.
    Tick increment_change_tick() { return Tick{change_tick_.value++}; }
    // Direct world access (tests, exclusive systems) compares against this;
    // the app sets it to the current tick after each frame.
    Tick last_change_tick() const { return last_change_tick_; }
    void set_last_change_tick(Tick t) { last_change_tick_ = t; }
    // Clamps stored ticks once they could become ambiguous. Returns whether
    // it did, so schedules clamp their systems' ticks too.
    bool check_change_ticks();

private:
    struct ErasedBox {
        virtual ~ErasedBox() = default;
        virtual void* get() = 0;
    };
    template <class T>
    struct Box final : ErasedBox {
        explicit Box(T v) : value(std::move(v)) {}
        template <class... A>
        explicit Box(std::in_place_t, A&&... args) : value(std::forward<A>(args)...) {}
        void* get() override { return &value; }
        T value;
    };
    struct ResourceSlot {
        std::unique_ptr<ErasedBox> box;
        void* value = nullptr;  // box->get(), kept to spare a virtual call per access
        ComponentTicks ticks;
        std::string_view name;
    };

    ResourceSlot& resource_slot(TypeId id) {
        if (id >= resources_.size()) resources_.resize(id + 1);
        return resources_[id];
    }
    template <class T, class... A>
    T& place_resource(TypeId id, ResourceSlot& slot, A&&... args) {
        slot.box = std::make_unique<Box<T>>(std::forward<A>(args)...);
        slot.value = slot.box->get();
        slot.name = type_name<T>();
        slot.ticks = {change_tick_, change_tick_};
        resource_order_.push_back(id);
        return *static_cast<T*>(slot.value);
    }
    void drop_resource(TypeId id);

    template <class C>
    void insert_one(Entity e, C&& component) {
        using T = std::decay_t<C>;
        if constexpr (is_tuple<T>::value) {
            std::apply([&](auto&&... parts) { (insert_one(e, std::forward<decltype(parts)>(parts)), ...); },
                       std::forward<C>(component));
        } else if constexpr (std::is_same_v<T, Parent>) {
            add_child(component.entity, e);
        } else {
            storage<T>().insert(e, T(std::forward<C>(component)), change_tick_);
        }
    }

    void despawn_one(Entity e);
    void detach_from_parent(Entity child);
    void set_despawn_hook_erased(TypeId type, DespawnHook hook);
    void despawn_descendants_now(Entity e);
    // The hooks of what holds a hooked component in the tree under `root`
    // (`root` itself too unless `descendants_only`).
    void run_despawn_hooks(Entity root, bool descendants_only);

    std::vector<std::uint32_t> generations_;
    std::vector<bool> alive_;
    std::vector<std::uint32_t> free_;
    std::size_t alive_count_ = 0;

    std::vector<std::unique_ptr<StorageBase>> storages_;
    std::vector<ResourceSlot> resources_;
    // Live resources in insertion order; they are destroyed in reverse, so a
    // resource may refer to any inserted before it.
    std::vector<TypeId> resource_order_;
    std::vector<void (*)(World&)> message_updaters_;
    std::vector<std::pair<TypeId, DespawnHook>> despawn_hooks_;
    std::vector<TypeId> message_types_;

    Tick change_tick_{1};
    Tick last_change_tick_{0};
    Tick last_check_tick_{0};
};

}  // namespace engine
