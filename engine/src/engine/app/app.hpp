#pragma once
// The application: a world, its schedules and the plugins that fill them.
// Everything here runs on the thread that owns the app.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/ecs/ecs.hpp"

namespace engine {

// Written to end the frame loop; the first exit code written is the app's.
// The frame it is written in still runs to its end.
struct AppExit {
    int code = 0;
    static AppExit success() { return {0}; }
    static AppExit error(int code = 1) { return {code}; }
    bool is_success() const { return code == 0; }
};

class App;

// Anything with `void build(App&) const`; it is identified by its type.
template <class P>
concept Plugin = requires(const P& plugin, App& app) { plugin.build(app); };

class App {
public:
    // A world with `Schedules`, the `AppExit` message, `FramePhases` and the
    // message update at the start of `First`.
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }

    // A plugin's build only registers; it runs at once, and may add other
    // plugins. Adding the same plugin type twice throws `EcsError` "plugin
    // added twice: <type>".
    template <Plugin P>
    App& add_plugin(const P& plugin) {
        if (!plugin_types_.insert(type_id<P>()).second)
            throw EcsError("plugin added twice: " + std::string(type_name<P>()));
        plugin_names_.emplace_back(type_name<P>());
        plugin.build(*this);
        return *this;
    }
    template <Plugin... P>
    App& add_plugins(const P&... plugins) {
        (add_plugin(plugins), ...);
        return *this;
    }
    // Added already (its build may still be under way).
    template <class P>
    bool is_plugin_added() const {
        return plugin_types_.count(type_id<P>()) > 0;
    }

    // Creates the schedule if needed. The order is built at its next run:
    // an ordering cycle, or an edge to a function with no system there,
    // throws `EcsError` from that run (naming the systems), not from here.
    template <ScheduleLabel L, class... S>
    App& add_systems(const L& label, S&&... systems) {
        Schedule& schedule = schedules().get_or_create(label);
        (schedule.add_systems(SystemConfigs(std::forward<S>(systems))), ...);
        return *this;
    }
    // A set's edges and conditions add to those configured before; a set
    // with no member orders nothing.
    template <ScheduleLabel L, class... S>
    App& configure_sets(const L& label, S&&... sets) {
        Schedule& schedule = schedules().get_or_create(label);
        (schedule.configure_sets(SetConfigs(std::forward<S>(sets))), ...);
        return *this;
    }

    // As the world's: an existing resource is kept by `init_resource` and
    // replaced by `insert_resource`.
    template <class T>
    App& init_resource() {
        world_.init_resource<T>();
        return *this;
    }
    template <class T>
    App& insert_resource(T value) {
        world_.insert_resource(std::move(value));
        return *this;
    }
    template <class T>
    App& add_message() {
        world_.add_message<T>();
        return *this;
    }
    // A global observer, live at once; its first parameter is `Trigger<E>`.
    template <class F>
    App& add_observer(F&& f) {
        TypeId event = 0;
        auto system = make_observer_system(std::forward<F>(f), &event);
        world_.add_observer_system(event, Entity::placeholder(), std::move(system));
        return *this;
    }

    // The state machine of S: current state, next-state request, transition
    // message, on-enter/on-exit schedules run in the transition step. A
    // second call for the same S changes nothing (its initial is ignored).
    template <class S>
    App& init_state(S initial) {
        if (world_.has_resource<State<S>>()) return *this;
        world_.insert_resource(State<S>{initial});
        world_.insert_resource(NextState<S>{});
        world_.insert_resource(StateEntered<S>{});
        world_.add_message<StateTransitionEvent<S>>();
        add_systems(StateTransition, system<apply_state_transition<S>>());
        return *this;
    }

    // The world's `Schedules`; throws `EcsError` if a system removed it.
    Schedules& schedules() { return world_.resource<Schedules>(); }

    // One frame: on the first, start-up (the initial states' on-enter, then
    // PreStartup, Startup, PostStartup); then First, PreUpdate,
    // StateTransition, Update, PostUpdate, Last and Render. What a system
    // throws leaves the frame unfinished and reaches the caller. With `VELMORIN_FRAME_LOG` set at
    // the first frame, each frame's times are appended to that file.
    void update();

    // The first exit request written so far, if any; once seen it is kept.
    // Call it at least every other frame, or messages older than one frame
    // are gone before it reads them.
    std::optional<AppExit> should_exit();

    // The frame loop; returns the exit code. The default runner updates until
    // an `AppExit` is written, and never returns without one.
    using Runner = std::function<int(App&)>;
    void set_runner(Runner runner) { runner_ = std::move(runner); }
    int run();

    // Type names of the plugins added, in the order their builds began.
    const std::vector<std::string>& plugin_names() const { return plugin_names_; }
    std::uint64_t frame_count() const { return frame_count_; }  // frames finished

private:
    // The frame's schedules, timed one by one for the frame log.
    void update_logged(Schedules& s);

    World world_;
    std::set<TypeId> plugin_types_;
    std::vector<std::string> plugin_names_;
    Runner runner_;
    bool started_ = false;
    std::uint64_t frame_count_ = 0;
    std::uint64_t exit_cursor_ = 0;
    std::optional<AppExit> exit_;
};

// Updates the app until it exits or `frames` have run. For tests and tools.
// Returns the exit code, or 0 when no exit was written.
int run_frames(App& app, std::uint64_t frames);

}  // namespace engine
