/*
 * Moves the real clock by the measured or manual step once per frame, then feeds that same step to
 * the game clock, which caps, pauses and scales it.
 */
#include "engine/time/time.hpp"

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"

namespace engine {

// Zero is accepted and freezes the game clock; a refused value leaves the former speed in force.
bool Time::set_relative_speed(double speed) {
    if (!std::isfinite(speed) || speed < 0.0) {
        log::warn("engine::time", "Refusing the relative speed {}", speed);
        return false;
    }
    relative_speed_ = speed;
    return true;
}

void Time::advance_by_real(Duration real_delta) {
    // The cap comes before the speed, so delta may exceed max_delta: with the default cap, a 1 s
    // stall at speed 2 is cut to 250 ms and then gives 500 ms.
    Duration step = real_delta < max_delta ? real_delta : max_delta;
    if (paused) step = Duration{0};
    delta = Duration(static_cast<Duration::rep>(std::llround(double(step.count()) * relative_speed_)));
    elapsed += delta;
}

void update_time(World& world) {
    auto& real = world.resource<RealTime>();
    const auto& strategy = world.resource<TimeUpdateStrategy>();
    Duration step{0};
    if (strategy.manual_step) {
        // The first frame has no step, as with the wall clock.
        step = real.last_update ? *strategy.manual_step : Duration{0};
        // Stamped here too, so the next frame no longer counts as the first.
        real.last_update = std::chrono::steady_clock::now();
    } else {
        auto now = std::chrono::steady_clock::now();
        if (real.last_update) step = std::chrono::duration_cast<Duration>(now - *real.last_update);
        real.last_update = now;
    }
    real.delta = step;
    real.elapsed += step;
    world.resource_mut<Time>()->advance_by_real(step);
}

namespace {
void time_system(World& world) { update_time(world); }
}  // namespace

void TimePlugin::build(App& app) const {
    app.init_resource<RealTime>();
    app.init_resource<Time>();
    app.init_resource<TimeUpdateStrategy>();
    app.add_systems(First, system<time_system>());
}

}  // namespace engine

namespace engine {
void MinimalPlugins::build(App& app) const { app.add_plugin(TimePlugin{}); }
}  // namespace engine
