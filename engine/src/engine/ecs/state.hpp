/*
 * Carries a requested value from NextState into State, running the exit and enter schedules around
 * the change. The transition function works on the whole World, because those schedules run inside
 * it and their systems may touch anything. It announces each request it takes as a
 * StateTransitionEvent before running the related schedules. The conditions below take optional
 * resources, so an absent one yields false instead of throwing.
 */
#pragma once
// States: a current-state resource, a next-state request (the last request of
// a frame wins) and on-enter/on-exit schedules, applied once per frame in the
// transition step: on-exit(old), then on-enter(new), then the request is cleared.
#include <optional>

#include "engine/ecs/message.hpp"
#include "engine/ecs/schedules.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

template <class S>
struct State {
    S current;
    S get() const { return current; }
    bool operator==(S value) const { return current == value; }
};

template <class S>
struct NextState {
    std::optional<S> pending;
    void set(S value) { pending = value; }
    bool is_pending() const { return pending.has_value(); }
    void reset() { pending.reset(); }
};

template <class S>
struct StateTransitionEvent {
    // Empty for the initial entry. A request for the current state still sends an event, with both
    // fields equal.
    std::optional<S> exited;
    std::optional<S> entered;
};

// Tracks whether the initial state's on-enter ran.
template <class S>
struct StateEntered {
    bool done = false;
};

template <class S>
void apply_state_transition(World& world) {
    Schedules& schedules = world.resource<Schedules>();
    auto& entered = world.resource<StateEntered<S>>();
    if (!entered.done) {
        // Set before the schedule runs, so a nested call from an on-enter system does not enter
        // the initial state twice.
        entered.done = true;
        S initial = world.resource<State<S>>().current;
        world.write_message(StateTransitionEvent<S>{std::nullopt, initial});
        schedules.run(OnEnter<S>{initial}, world);
    }
    // Read after the initial on-enter, so a request made by its systems is applied in this same
    // call.
    auto& next = world.resource<NextState<S>>();
    if (!next.pending) return;
    S target = *next.pending;
    // Emptied before the schedules run: a request made by their systems stays pending for the next
    // call.
    next.reset();
    S old = world.resource<State<S>>().current;
    world.write_message(StateTransitionEvent<S>{old, target});
    // Asking for the state already in force changes nothing.
    if (old == target) return;
    schedules.run(OnExit<S>{old}, world);
    // Going from A to B, on-exit systems still read A here and on-enter systems read B.
    world.resource_mut<State<S>>()->current = target;
    schedules.run(OnEnter<S>{target}, world);
}

// ---- run conditions -----------------------------------------------------------
template <class S>
Condition in_state(S value) {
    return condition([value](std::optional<Res<State<S>>> state) { return state && (*state)->current == value; });
}

// A predicate over the current state value.
template <class S, class P>
Condition state_matches(P predicate) {
    return condition(
        [predicate](std::optional<Res<State<S>>> state) { return state && predicate((*state)->current); });
}

template <class S>
Condition state_changed() {
    // Compared against this condition instance's own last run, so an existing state counts as
    // changed on the first evaluation.
    return condition([](std::optional<Res<State<S>>> state) { return state && state->is_changed(); });
}

template <class T>
Condition resource_exists() {
    return condition([](std::optional<Res<T>> r) { return r.has_value(); });
}

template <class T>
Condition resource_added() {
    return condition([](std::optional<Res<T>> r) { return r && r->is_added(); });
}

template <class T>
Condition resource_changed() {
    return condition([](std::optional<Res<T>> r) { return r && r->is_changed(); });
}

// Negation also flips the absent case: not_(in_state(x)) holds when there is no State resource.
inline Condition not_(Condition c) {
    return Condition{[c]() {
        struct Not final : System {
            std::unique_ptr<System> inner;
            void initialize(World& w) override { inner->initialize(w); }
            bool run(World& w) override { return !inner->run(w); }
        };
        auto s = std::make_unique<Not>();
        s->inner = c.make();
        s->set_name("not(" + s->inner->name() + ")");
        // The accesses are known once the inner system is made, so copying them here lets the
        // wrapper report them before initialization.
        s->meta().accesses = s->inner->meta().accesses;
        s->meta().exclusive = s->inner->meta().exclusive;
        return std::unique_ptr<System>(std::move(s));
    }};
}

}  // namespace engine
