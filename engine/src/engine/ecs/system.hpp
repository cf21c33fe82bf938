#pragma once
// Systems: plain functions (or lambdas) whose parameters say what they touch.
// Each registered instance has its own last-run tick, locals and command queue.
// A parameter type with no `ParamTraits` does not compile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/ecs/access.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/message.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/world.hpp"

namespace engine {

// What the scheduler keeps of one system instance.
struct SystemMeta {
    std::string name;  // for diagnostics and ordering reports; not unique
    // Change detection compares against `last_run`; `this_run` is the tick of
    // the run under way (the previous one's between runs).
    Tick last_run;
    Tick this_run;
    CommandQueue commands;  // filled while it runs, applied right after
    // What it reads and writes (see access.hpp): set from its parameter
    // types when it is made, then extended by each type its `Commands`
    // insert or remove (with `Parent`, also `Children`; hierarchy edits
    // write both), resources they insert or remove and messages they write.
    // A despawn or a `queue`d closure notes nothing.
    std::vector<Access> accesses;
    bool exclusive = false;  // it takes `World&`: it may touch anything
    // The types whose write `accesses` holds through commands, one bit a TypeId.
    std::vector<std::uint64_t> command_writes;
    // Set by the observer runner for `Trigger<E>` parameters, only during the run.
    void* trigger_event = nullptr;
    Entity trigger_target;
};

class System {
public:
    virtual ~System() = default;
    // Runs the system, then applies the commands it queued. Returns the
    // system's value for run conditions (true for void systems). Initialises
    // it first if that has not happened. A missing `Res`/`ResMut` throws
    // `EcsError` "system <name> needs the missing resource <type>" before
    // the function is called.
    virtual bool run(World& world) = 0;
    // Builds the parameters' state once (a message parameter registers its
    // type); later calls do nothing. A system belongs to one world.
    virtual void initialize(World& world) = 0;

    const std::string& name() const { return meta_.name; }
    void set_name(std::string name) { meta_.name = std::move(name); }
    SystemMeta& meta() { return meta_; }
    // The function a system was made from, for ordering edges; null for lambdas.
    const void* identity() const { return identity_; }
    void set_identity(const void* id) { identity_ = id; }
    // Clamps the last-run tick when the world's ticks are clamped.
    void check_change_tick(Tick now) { meta_.last_run.check(now); }

protected:
    SystemMeta meta_;
    const void* identity_ = nullptr;
};

// Per-system state that survives between runs: default-constructed before
// the first, owned by the system instance (two registrations, two values).
template <class T>
class Local {
public:
    explicit Local(T* value) : value_(value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    T& get() const { return *value_; }

private:
    T* value_;
};

// The event an observer runs for, and the entity it targets (the placeholder
// for a global trigger). Both are valid during the observer's run only.
template <class E>
class Trigger {
public:
    Trigger(E* event, Entity target) : event_(event), target_(target) {}
    E& event() const { return *event_; }
    const E* operator->() const { return event_; }
    Entity target() const { return target_; }

private:
    E* event_;
    Entity target_;
};

// ---- parameter traits -----------------------------------------------------
// For each parameter kind: `State` (kept by the system), `init` (once,
// before the first run), `get` (each run) and `access` (once, when the system is
// made: what the kind reads and writes).
template <class P>
struct ParamTraits;

namespace detail {
// Resource parameters keep their type id so a run costs one indexed load.
struct ResourceParamState {
    TypeId id;
};
template <class T>
ResourceParamState resource_param_state() {
    return {type_id<T>()};
}
[[noreturn]] void throw_missing_resource(const SystemMeta& meta, std::string_view type);
// Out of line and cold, so that every system's run stays short: a frame of
// many systems runs each one's code once, and pays for its size in fetches.
template <class T>
[[noreturn, gnu::cold, gnu::noinline]] void missing_resource(const SystemMeta& meta) {
    throw_missing_resource(meta, type_name<T>());
}
}  // namespace detail

template <class T>
struct ParamTraits<Res<T>> {
    using State = detail::ResourceParamState;
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Read); }
    static State init(World&, SystemMeta&) { return detail::resource_param_state<T>(); }
    static Res<T> get(State& state, World& world, SystemMeta& meta) {
        World::ResourceAccess r = world.resource_access(state.id);
        if (!r.value) [[unlikely]] detail::missing_resource<T>(meta);
        return Res<T>(static_cast<const T*>(r.value), ChangeView{r.ticks, meta.last_run, meta.this_run});
    }
};

template <class T>
struct ParamTraits<ResMut<T>> {
    using State = detail::ResourceParamState;
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Write); }
    static State init(World&, SystemMeta&) { return detail::resource_param_state<T>(); }
    static ResMut<T> get(State& state, World& world, SystemMeta& meta) {
        World::ResourceAccess r = world.resource_access(state.id);
        if (!r.value) [[unlikely]] detail::missing_resource<T>(meta);
        return ResMut<T>(static_cast<T*>(r.value), ChangeView{r.ticks, meta.last_run, meta.this_run});
    }
};

// The optional forms give `std::nullopt` for an absent resource, and still
// count as its read or write.
template <class T>
struct ParamTraits<std::optional<Res<T>>> {
    using State = detail::ResourceParamState;
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Read); }
    static State init(World&, SystemMeta&) { return detail::resource_param_state<T>(); }
    static std::optional<Res<T>> get(State& state, World& world, SystemMeta& meta) {
        World::ResourceAccess r = world.resource_access(state.id);
        if (!r.value) return std::nullopt;
        return Res<T>(static_cast<const T*>(r.value), ChangeView{r.ticks, meta.last_run, meta.this_run});
    }
};

template <class T>
struct ParamTraits<std::optional<ResMut<T>>> {
    using State = detail::ResourceParamState;
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Write); }
    static State init(World&, SystemMeta&) { return detail::resource_param_state<T>(); }
    static std::optional<ResMut<T>> get(State& state, World& world, SystemMeta& meta) {
        World::ResourceAccess r = world.resource_access(state.id);
        if (!r.value) return std::nullopt;
        return ResMut<T>(static_cast<T*>(r.value), ChangeView{r.ticks, meta.last_run, meta.this_run});
    }
};

// A query looks up its storages each run until they exist, then keeps them.
template <class... X>
struct ParamTraits<Query<X...>> {
    using State = typename Query<X...>::StorageCache;
    static void access(SystemMeta& meta) { Query<X...>::add_accesses(meta.accesses); }
    static State init(World&, SystemMeta&) { return {}; }
    static Query<X...> get(State& state, World& world, SystemMeta& meta) {
        return Query<X...>(QueryContext{&world, meta.last_run, meta.this_run}, state);
    }
};

template <>
struct ParamTraits<Commands> {
    struct State {};
    // What the commands insert and remove is noted as they are queued.
    static void access(SystemMeta&) {}
    static State init(World&, SystemMeta&) { return {}; }
    static Commands get(State&, World& world, SystemMeta& meta) {
        return Commands(&world, &meta.commands, CommandWrites(&meta.accesses, &meta.command_writes));
    }
};

// Registers T if needed; the reader's cursor is the system's own.
template <class T>
struct ParamTraits<MessageReader<T>> {
    struct State {
        std::uint64_t cursor = 0;
    };
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Read); }
    static State init(World& world, SystemMeta&) {
        world.add_message<T>();
        return {};
    }
    static MessageReader<T> get(State& state, World& world, SystemMeta&) {
        return MessageReader<T>(&world.resource<Messages<T>>(), &state.cursor);
    }
};

// Registers T if needed.
template <class T>
struct ParamTraits<MessageWriter<T>> {
    struct State {};
    static void access(SystemMeta& meta) { add_access<T>(meta.accesses, AccessMode::Write); }
    static State init(World& world, SystemMeta&) {
        world.add_message<T>();
        return {};
    }
    static MessageWriter<T> get(State&, World& world, SystemMeta&) {
        return MessageWriter<T>(&world.resource<Messages<T>>());
    }
};

template <class T>
struct ParamTraits<Local<T>> {
    struct State {
        T value{};
    };
    static void access(SystemMeta&) {}
    static State init(World&, SystemMeta&) { return {}; }
    static Local<T> get(State& state, World&, SystemMeta&) { return Local<T>(&state.value); }
};

template <class E>
struct ParamTraits<Trigger<E>> {
    struct State {};
    // The event is the observer's own argument, not shared state.
    static void access(SystemMeta&) {}
    static State init(World&, SystemMeta&) { return {}; }
    static Trigger<E> get(State&, World&, SystemMeta& meta) {
        return Trigger<E>(static_cast<E*>(meta.trigger_event), meta.trigger_target);
    }
};

// Exclusive access: the system gets the world itself. It may change anything
// at once; its other parameters are built before it runs, so a query given
// beside it must not be iterated while it changes that query's storages.
template <>
struct ParamTraits<World&> {
    struct State {};
    static void access(SystemMeta& meta) { meta.exclusive = true; }
    static State init(World&, SystemMeta&) { return {}; }
    static World& get(State&, World& world, SystemMeta&) { return world; }
};

// ---- deducing a callable's parameters -------------------------------------
// A callable with one non-template call operator, or a function; generic
// lambdas do not compile.
template <class F>
struct FnTraits : FnTraits<decltype(&F::operator())> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R(A...)> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> : FnTraits<R (*)(A...)> {};

// The traits' key for a parameter: `World&` as itself, others by value.
template <class P>
using param_t = std::conditional_t<std::is_same_v<std::decay_t<P>, World>, World&, std::remove_cvref_t<P>>;

// A system made of a callable. Its parameters' state is built at the first
// run (or `initialize`); that first run sees everything before it as new.
template <class F, class Args>
class FunctionSystem;

template <class F, class... A>
class FunctionSystem<F, std::tuple<A...>> final : public System {
public:
    explicit FunctionSystem(F f) : f_(std::move(f)) { (ParamTraits<param_t<A>>::access(meta_), ...); }

    void initialize(World& world) override {
        if (!states_) first_initialize(world);
    }

    bool run(World& world) override {
        if (!states_) [[unlikely]] first_initialize(world);
        meta_.this_run = world.increment_change_tick();
        bool result = call(world, std::index_sequence_for<A...>{});
        meta_.last_run = meta_.this_run;
        if (!meta_.commands.empty()) meta_.commands.apply(world);
        return result;
    }

private:
    [[gnu::cold, gnu::noinline]] void first_initialize(World& world) {
        states_.emplace(ParamTraits<param_t<A>>::init(world, meta_)...);
        // A first run sees everything that happened before it as new.
        meta_.last_run = Tick{world.change_tick().value - Tick::max_change_age};
    }

    // A function named by `system<f>()` is called as itself: its parameters
    // are then built where it receives them, not moved through a wrapper.
    decltype(auto) target() {
        if constexpr (requires { F::function; }) {
            return F::function;
        } else {
            return (f_);
        }
    }

    template <std::size_t... I>
    bool call(World& world, std::index_sequence<I...>) {
        using R = typename FnTraits<F>::Ret;
        if constexpr (std::is_same_v<R, void>) {
            target()(ParamTraits<param_t<A>>::get(std::get<I>(*states_), world, meta_)...);
            return true;
        } else {
            return static_cast<bool>(target()(ParamTraits<param_t<A>>::get(std::get<I>(*states_), world, meta_)...));
        }
    }

    F f_;
    std::optional<std::tuple<typename ParamTraits<param_t<A>>::State...>> states_;
};

// A function's demangled name without its parameters ("game::save"), or
// "system@<address>" when the symbol is not exported.
std::string system_name_of(const void* function);

// A system of `f`: named `name`, else after the function, else after the
// callable's type (a lambda's reads as the compiler writes it). Of what it
// makes, only a function pointer's system gets an identity for ordering
// edges (`system<f>()` gives its own one too).
template <class F>
std::unique_ptr<System> make_system(F f, std::string name = {}) {
    using Fn = std::decay_t<F>;
    auto system = std::make_unique<FunctionSystem<Fn, typename FnTraits<Fn>::Args>>(std::move(f));
    if constexpr (std::is_pointer_v<Fn>) {
        system->set_identity(reinterpret_cast<const void*>(f));
        if (name.empty()) name = system_name_of(reinterpret_cast<const void*>(f));
    }
    if (name.empty()) name = std::string(type_name<Fn>());
    system->set_name(std::move(name));
    return system;
}

// An observer's system; `*event_out` is set to the `E` of its first
// parameter, which must be `Trigger<E>` (else it does not compile).
template <class F>
std::shared_ptr<System> make_observer_system(F&& f, TypeId* event_out) {
    using Fn = std::decay_t<F>;
    using Args = typename FnTraits<Fn>::Args;
    static_assert(std::tuple_size_v<Args> >= 1, "an observer's first parameter is Trigger<E>");
    using First = std::remove_cvref_t<std::tuple_element_t<0, Args>>;
    *event_out = []<class E>(Trigger<E>*) { return type_id<E>(); }(static_cast<First*>(nullptr));
    return std::shared_ptr<System>(make_system(std::forward<F>(f)).release());
}

}  // namespace engine
