#include "engine/app/app.hpp"

namespace engine {

namespace {
void update_messages_system(World& world) { world.update_messages(); }
}  // namespace

App::App() {
    world_.insert_resource(Schedules{});
    world_.add_message<AppExit>();
    schedules().get_or_create(First).add_systems(system<update_messages_system>());
}

void App::update() {
    Schedules& s = schedules();
    if (!started_) {
        started_ = true;
        // Initial states enter before start-up: their transition systems see
        // the flag unset and run on-enter now.
        s.run(PreStartup, world_);
        s.run(StateTransition, world_);
        s.run(Startup, world_);
        s.run(PostStartup, world_);
    }
    s.run(First, world_);
    s.run(PreUpdate, world_);
    s.run(StateTransition, world_);
    s.run(Update, world_);
    s.run(PostUpdate, world_);
    s.run(Last, world_);
    s.run(Render, world_);
    ++frame_count_;
    world_.set_last_change_tick(world_.change_tick());
    if (world_.check_change_ticks()) s.check_change_ticks(world_.change_tick());
}

std::optional<AppExit> App::should_exit() {
    if (exit_) return exit_;
    auto& messages = world_.resource<Messages<AppExit>>();
    for (const AppExit& e : detail::unread(messages, exit_cursor_)) {
        if (!exit_) exit_ = e;
    }
    return exit_;
}

int App::run() {
    if (runner_) return runner_(*this);
    while (true) {
        update();
        if (auto e = should_exit()) return e->code;
    }
}

int run_frames(App& app, std::uint64_t frames) {
    for (std::uint64_t i = 0; i < frames; ++i) {
        app.update();
        if (auto e = app.should_exit()) return e->code;
    }
    return 0;
}

}  // namespace engine
