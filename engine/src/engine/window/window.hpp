#pragma once
// Windows as entities (SDL2 underneath). The primary window is spawned when
// the plugin is built; closing it, or despawning its entity, ends the app.
#include "engine/ecs/ecs.hpp"

#include <glm/vec2.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace engine {

class App;

enum class WindowMode : std::uint8_t { Windowed, BorderlessFullscreen };
enum class MonitorSelection : std::uint8_t { Current, Primary };

// Physical pixels are what the renderer draws; logical ones are physical
// divided by the scale factor (or its override).
struct WindowResolution {
    std::uint32_t physical_width = 1280;
    std::uint32_t physical_height = 720;
    float scale_factor = 1.0f;
    std::optional<float> scale_factor_override;

    // An override that is not a positive number is ignored.
    float scale() const {
        if (scale_factor_override && *scale_factor_override > 0.0f) return *scale_factor_override;
        return scale_factor > 0.0f ? scale_factor : 1.0f;
    }
    float width() const { return float(physical_width) / scale(); }
    float height() const { return float(physical_height) / scale(); }
};

struct Window {
    std::string title = "App";
    WindowMode mode = WindowMode::Windowed;
    MonitorSelection monitor = MonitorSelection::Current;
    WindowResolution resolution;  // windowed: the size asked for, in physical pixels
    bool visible = true;          // shown once the first frame is drawn
    bool focused = false;
    bool minimized = false;
    bool hidden = false;          // unmapped by the window system after it was shown: nothing of it is seen
    float refresh_rate = 0.0f;    // of its display, in Hz; 0 when unknown
    std::optional<glm::vec2> physical_cursor;  // none while the pointer is outside

    std::optional<glm::vec2> physical_cursor_position() const { return physical_cursor; }
    std::optional<glm::vec2> cursor_position() const {
        if (!physical_cursor) return std::nullopt;
        return *physical_cursor / resolution.scale();
    }
    // Nothing is drawn while this holds (minimised, hidden, or a 0 x 0 drawable).
    bool is_drawable_empty() const {
        return minimized || hidden || resolution.physical_width == 0 || resolution.physical_height == 0;
    }
};

struct PrimaryWindow {};

struct WindowCloseRequested {
    Entity window;
};

struct WindowResized {
    Entity window;
    float width = 0.0f;  // logical
    float height = 0.0f;
};

enum class ExitCondition : std::uint8_t { OnPrimaryClosed, OnAllClosed, DontExit };

// The native side: one SDL window per window entity.
struct NativeWindows {
    struct Entry;
    // Shared so that the resource stays movable, and so that a renderer can
    // keep the windows its surface lives on until it is gone.
    std::shared_ptr<std::vector<Entry>> entries;
    bool video_ready = false;
    bool had_primary = false;
    // Set by a renderer that shows windows itself after their first frame.
    bool renderer_shows_windows = false;
    // Run with a window entity right before its native window is destroyed (a renderer lets go of its
    // swapchain and surface there).
    std::vector<std::function<void(World&, Entity)>> before_destroy;
};

SDL_Window* native_window(const NativeWindows& windows, Entity window);
// Shows the window if it was not shown yet.
void show_native_window(NativeWindows& windows, Entity window);

// PreUpdate, before input: creates pending native windows, pumps the
// window system's events into messages and window components.
void window_events_system(World& world);
// Last: applies close requests, ends the app on the exit condition, drops
// native windows whose entity is gone.
void window_lifecycle_system(World& world);

enum class WindowSet : std::uint8_t { Events };

// How often the frame loop runs, by the primary window's state.
struct FramePacing {
    // Focused: at most the display's refresh rate (this when it is unknown), for where presenting does not
    // wait for the display.
    float fallback_refresh_rate = 60.0f;
    float unfocused_rate = 30.0f;  // Hz, shown but without the keyboard focus
    // Minimised, hidden, or no window: a frame when an event comes, at the latest after this, so that the
    // network is read and timers advance.
    std::chrono::milliseconds idle_timeout{100};
};

struct WindowPlugin {
    std::optional<Window> primary_window = Window{};
    ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
    bool close_when_requested = true;
    FramePacing pacing;
    void build(App& app) const;
};

// The plugin's settings, kept for its systems.
struct WindowSettings {
    ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
    bool close_when_requested = true;
    FramePacing pacing;
};

// How long the loop waits before the next frame and whether an event ends the wait early.
struct FrameWait {
    std::chrono::nanoseconds period{0};  // from the start of the last frame
    bool wake_on_event = false;
};
// What the primary window's state asks of the loop (none: no primary window).
FrameWait frame_wait(const Window* primary, const FramePacing& pacing);

// The frame loop `WindowPlugin` installs: frames paced by `frame_wait` until an `AppExit`.
int run_window_loop(App& app);

}  // namespace engine
