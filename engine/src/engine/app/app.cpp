/*
 * Runs an application's frame loop over one world. The constructor puts in the resources a frame
 * relies on, update runs start-up once and then the seven frame schedules in a fixed order, and
 * run repeats update until should_exit finds an exit message. With a frame log present,
 * update_logged runs the same schedules and reads the clocks between them, so a schedule added to
 * one path has to be added to the other.
 */
#include "engine/app/app.hpp"

#include <cstdlib>
#include <string_view>

#include "engine/app/frame_phases.hpp"

namespace engine {

namespace {
void update_messages_system(World& world) { world.update_messages(); }
}  // namespace

App::App() {
    world_.insert_resource(Schedules{});
    world_.add_message<AppExit>();
    world_.init_resource<FramePhases>();
    schedules().get_or_create(First).add_systems(system<update_messages_system>());
}

void App::update() {
    Schedules& s = schedules();
    if (!started_) {
        // Looked up on the first frame only: an empty value counts as unset, and a FrameLog
        // inserted earlier wins over the variable.
        if (const char* path = std::getenv("VELMORIN_FRAME_LOG"); path && *path && !world_.has_resource<FrameLog>())
            if (auto log = FrameLog::open(path)) world_.insert_resource(std::move(*log));
        // Set before the schedules below, so a start-up system that throws does not make the next
        // update run start-up again.
        started_ = true;
        // Initial states enter before start-up: their transition systems see
        // the flag unset and run on-enter now.
        s.run(PreStartup, world_);
        s.run(StateTransition, world_);
        s.run(Startup, world_);
        s.run(PostStartup, world_);
    }
    // Cleared after start-up, so parts and notes added there do not show in the first frame's
    // line.
    FramePhases* phases = world_.get_resource<FramePhases>();
    if (phases) phases->clear();
    // The clocks are read only for an open frame log: a frame with nothing
    // to run costs no system call.
    if (world_.has_resource<FrameLog>() && phases) {
        update_logged(s);
    } else {
        s.run(First, world_);
        s.run(PreUpdate, world_);
        s.run(StateTransition, world_);
        s.run(Update, world_);
        s.run(PostUpdate, world_);
        s.run(Last, world_);
        s.run(Render, world_);
    }
    ++frame_count_;
    world_.set_last_change_tick(world_.change_tick());
    if (world_.check_change_ticks()) s.check_change_ticks(world_.change_tick());
}

void App::update_logged(Schedules& s) {
    const double start = monotonic_ms(), cpu_start = process_cpu_ms(), main_cpu_start = thread_cpu_ms();
    // Each part runs from the previous mark, so the parts add up to the frame: marks at 100, 101.5
    // and 104 give 1.5 and 2.5 of 4 ms.
    double mark = start;
    // A system may remove either resource: look them up again after each schedule.
    const auto run = [&](const auto& label, std::string_view name) {
        s.run(label, world_);
        const double now = monotonic_ms();
        if (FramePhases* p = world_.get_resource<FramePhases>()) p->add(name, now - mark);
        mark = now;
    };
    run(First, "First");
    run(PreUpdate, "PreUpdate");
    run(StateTransition, "StateTransition");
    run(Update, "Update");
    run(PostUpdate, "PostUpdate");
    run(Last, "Last");
    run(Render, "Render");
    FrameLog* log = world_.get_resource<FrameLog>();
    const FramePhases* after = world_.get_resource<FramePhases>();
    if (log && after)
        log->write(frame_count_, start, mark - start, process_cpu_ms() - cpu_start, thread_cpu_ms() - main_cpu_start,
                   *after);
}

std::optional<AppExit> App::should_exit() {
    if (exit_) return exit_;
    auto& messages = world_.resource<Messages<AppExit>>();
    for (const AppExit& e : detail::unread(messages, exit_cursor_)) {
        // Only the first code is kept: 3 followed by 0 exits with 3.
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
