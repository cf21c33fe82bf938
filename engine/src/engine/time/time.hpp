#pragma once
// Clocks: `RealTime` follows the wall clock; `Time` is the virtual game clock
// (relative speed, pause, a cap on one frame's step) that game systems read.
#include <chrono>
#include <cstdint>
#include <optional>

namespace engine {

class App;

using Duration = std::chrono::nanoseconds;

struct RealTime {
    Duration delta{0};
    Duration elapsed{0};
    std::optional<std::chrono::steady_clock::time_point> last_update;
    std::chrono::steady_clock::time_point startup = std::chrono::steady_clock::now();

    float delta_secs() const { return std::chrono::duration<float>(delta).count(); }
    double delta_secs_f64() const { return std::chrono::duration<double>(delta).count(); }
    float elapsed_secs() const { return std::chrono::duration<float>(elapsed).count(); }
};

struct Time {
    Duration delta{0};
    Duration elapsed{0};
    // Longest step one frame may take, so a stall does not fling the game forward.
    Duration max_delta = std::chrono::milliseconds(250);
    bool paused = false;

    float delta_secs() const { return std::chrono::duration<float>(delta).count(); }
    double delta_secs_f64() const { return std::chrono::duration<double>(delta).count(); }
    float elapsed_secs() const { return std::chrono::duration<float>(elapsed).count(); }
    double elapsed_secs_f64() const { return std::chrono::duration<double>(elapsed).count(); }
    // Whole milliseconds of this frame's step.
    std::int64_t delta_millis() const { return std::chrono::duration_cast<std::chrono::milliseconds>(delta).count(); }

    double relative_speed() const { return relative_speed_; }
    // Finite and not negative; anything else is refused (and logged).
    bool set_relative_speed(double speed);
    void pause() { paused = true; }
    void unpause() { paused = false; }

    // Advances by a real step, scaled.
    void advance_by_real(Duration real_delta);

private:
    double relative_speed_ = 1.0;
};

// How the clocks advance: from the wall clock, or by a fixed step each frame (tests).
struct TimeUpdateStrategy {
    std::optional<Duration> manual_step;
    static TimeUpdateStrategy automatic() { return {}; }
    static TimeUpdateStrategy manual(Duration step) { return {step}; }
};

void update_time(class World& world);

struct TimePlugin {
    void build(App& app) const;
};

}  // namespace engine

namespace engine {
// What a headless app needs: the clocks. Tests add this and set
// `TimeUpdateStrategy::manual(...)` for repeatable steps.
struct MinimalPlugins {
    void build(App& app) const;
};
}  // namespace engine
