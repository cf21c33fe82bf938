#pragma once
// The application: a world, its schedules and the plugins that fill them.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/ecs/ecs.hpp"

namespace engine {

// Written to end the frame loop; the first exit code written is the app's.
struct AppExit {
    int code = 0;
    static AppExit success() { return {0}; }
    static AppExit error(int code = 1) { return {code}; }
    bool is_success() const { return code == 0; }
};

class App;

template <class P>
concept Plugin = requires(const P& plugin, App& app) { plugin.build(app); };

class App {
public:
    App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    App(App&&) = delete;

    World& world() { return world_; }
    const World& world() const { return world_; }

    // A plugin's build only registers. Adding the same plugin type twice is
    // a set-up error.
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
    template <class P>
    bool is_plugin_added() const {
        return plugin_types_.count(type_id<P>()) > 0;
    }

    template <ScheduleLabel L, class... S>
    App& add_systems(const L& label, S&&... systems) {
        Schedule& schedule = schedules().get_or_create(label);
        (schedule.add_systems(SystemConfigs(std::forward<S>(systems))), ...);
        return *this;
    }
    template <ScheduleLabel L, class... S>
    App& configure_sets(const L& label, S&&... sets) {
        Schedule& schedule = schedules().get_or_create(label);
        (schedule.configure_sets(SetConfigs(std::forward<S>(sets))), ...);
        return *this;
    }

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
    // A global observer.
    template <class F>
    App& add_observer(F&& f) {
        TypeId event = 0;
        auto system = make_observer_system(std::forward<F>(f), &event);
        world_.add_observer_system(event, Entity::placeholder(), std::move(system));
        return *this;
    }

    // The state machine of S: current state, next-state request, transition
    // message, on-enter/on-exit schedules run in the transition step.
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

    Schedules& schedules() { return world_.resource<Schedules>(); }

    // One frame: on the first, start-up (the initial states' on-enter, then
    // PreStartup, Startup, PostStartup); then First, PreUpdate,
    // StateTransition, Update, PostUpdate, Last and Render.
    void update();

    // The exit request written so far, if any.
    std::optional<AppExit> should_exit();

    // The frame loop; returns the exit code. The default runner updates until
    // an `AppExit` is written.
    using Runner = std::function<int(App&)>;
    void set_runner(Runner runner) { runner_ = std::move(runner); }
    int run();

    const std::vector<std::string>& plugin_names() const { return plugin_names_; }
    std::uint64_t frame_count() const { return frame_count_; }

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
int run_frames(App& app, std::uint64_t frames);

}  // namespace engine
