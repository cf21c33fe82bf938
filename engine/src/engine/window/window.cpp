/*
 * Gives `Window` entities native SDL windows, turns SDL events into messages and component
 * changes, and paces the main loop. `NativeWindows` holds the shared list that ties entities to
 * native windows. Early in a frame the event system opens missing windows, reads events and
 * refreshes sizes; at the frame's end close requests are applied, the exit condition is checked,
 * and native windows whose entity is gone are destroyed, in that order. Between frames the loop
 * waits for a time that depends on the primary window's state.
 */
#include "engine/window/window.hpp"

#include "engine/app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/window/sdl_translate.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <thread>

namespace engine {

// One native window and its entity. `wants_visible` is copied from the component at creation, and
// `shown` records that the window has been revealed.
struct NativeWindows::Entry {
    Entity entity;
    SDL_Window* window = nullptr;
    std::uint32_t id = 0;
    bool shown = false;
    bool wants_visible = true;
};

namespace {

constexpr const char* target = "engine::window";

// The pointer leads into the vector, so it must not be kept across opening or releasing a window.
// The list itself is null until the event system first runs.
NativeWindows::Entry* entry_for(NativeWindows& n, Entity e) {
    if (!n.entries) return nullptr;
    for (auto& entry : *n.entries)
        if (entry.entity == e) return &entry;
    return nullptr;
}

// SDL events name their window by this number instead of by pointer.
NativeWindows::Entry* entry_by_id(NativeWindows& n, std::uint32_t id) {
    if (!n.entries) return nullptr;
    for (auto& entry : *n.entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Falls back to display 0 when the pointer lies on no display whose bounds can be read.
int display_for(MonitorSelection selection) {
    if (selection == MonitorSelection::Primary) return 0;
    // "Current": the display under the pointer, where the user is looking.
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point point{x, y};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) return i;
    }
    return 0;
}

// Physical size and scale factor from the native window.
void refresh_resolution(SDL_Window* native, Window& window) {
    // SDL has two sizes, the window's in screen units and the drawable's in pixels; their ratio is
    // the scale factor. A window 1280 wide with a drawable of 2560 gives 2.0.
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(native, &w, &h);
    SDL_Vulkan_GetDrawableSize(native, &dw, &dh);
    // Covers a window for which the Vulkan query reports nothing, such as one made without the
    // Vulkan flag.
    if (dw == 0 && dh == 0 && w > 0) SDL_GetWindowSizeInPixels(native, &dw, &dh);
    window.resolution.physical_width = std::uint32_t(std::max(dw, 0));
    window.resolution.physical_height = std::uint32_t(std::max(dh, 0));
    // With a width of zero the previous factor stays, which avoids a division by zero.
    if (w > 0) window.resolution.scale_factor = float(dw) / float(w);
}

// Zero stands for an unknown rate; `frame_wait` then uses the fallback rate.
float refresh_rate_of(SDL_Window* native) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(native);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0f;
    return float(std::max(mode.refresh_rate, 0));
}

// Makes the native window, writes its real size and refresh rate back into the component, and
// lists it. On failure nothing is listed.
bool create_native(World& world, NativeWindows& native, Entity entity, Window& window) {
    const int display = display_for(window.monitor);
    // These values remain in use if the display's bounds cannot be read.
    SDL_Rect bounds{0, 0, 1280, 720};
    SDL_GetDisplayBounds(display, &bounds);
    const bool borderless = window.mode == WindowMode::BorderlessFullscreen;
    // SDL is asked for the logical size, at least 1 by 1; borderless windows take the display's
    // size instead.
    const int w = borderless ? bounds.w : std::max(1, int(window.resolution.width()));
    const int h = borderless ? bounds.h : std::max(1, int(window.resolution.height()));
    // Hidden until the first frame is drawn: no flash of an empty window.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_VULKAN;
    flags |= borderless ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                       SDL_WINDOWPOS_CENTERED_DISPLAY(display), w, h, flags);
    if (!sdl) {
        log::warn(target, "no Vulkan window ({}); trying without Vulkan", SDL_GetError());
        sdl = SDL_CreateWindow(window.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display), w, h, flags & ~Uint32(SDL_WINDOW_VULKAN));
    }
    if (!sdl) {
        log::error(target, "cannot create the window: {}", SDL_GetError());
        return false;
    }
    // Failing to go full screen is not fatal: the window stays at the display's size without a
    // border.
    if (borderless && SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::warn(target, "cannot go full screen: {}", SDL_GetError());
    // Read after the full screen switch, since that can change the size that was asked for.
    refresh_resolution(sdl, window);
    window.refresh_rate = refresh_rate_of(sdl);
    native.entries->push_back({entity, sdl, SDL_GetWindowID(sdl), false, window.visible});
    // Remembered so that `exit_on_window_closed` can tell a closed primary window from one that
    // has not been opened yet.
    if (world.has<PrimaryWindow>(entity)) native.had_primary = true;
    log::debug(target, "window \"{}\" {}x{}", window.title, window.resolution.physical_width,
               window.resolution.physical_height);
    return true;
}

// Starts SDL's video part once per `NativeWindows`; further calls return at once, so it may be
// called each frame.
bool init_video(NativeWindows& native) {
    if (native.video_ready) return true;
    // The program handles its own signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The signal hint has to be set before this call, because SDL looks at it while starting up.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {  // reference-counted by SDL: one per app
        log::error(target, "cannot start the video subsystem: {}", SDL_GetError());
        return false;
    }
    SDL_StopTextInput();  // on by default in SDL2
    native.video_ready = true;
    return true;
}

}  // namespace

SDL_Window* native_window(const NativeWindows& windows, Entity window) {
    if (!windows.entries) return nullptr;
    for (const auto& entry : *windows.entries)
        if (entry.entity == window) return entry.window;
    return nullptr;
}

// Reveals a window at most once. Windows created as not visible stay hidden, and an unknown entity
// is ignored.
void show_native_window(NativeWindows& windows, Entity window) {
    if (auto* entry = entry_for(windows, window); entry && !entry->shown && entry->wants_visible) {
        SDL_ShowWindow(entry->window);
        entry->shown = true;
    }
}

namespace {

// The windows' list, made on the first run. The last owner (this resource, or a renderer whose surface
// lives on one of these windows) closes them and the video subsystem.
void ensure_window_entries(NativeWindows& native) {
    if (native.entries) return;
    // The custom deleter ties the native windows to the last shared owner. It destroys them before
    // quitting the video subsystem, since they must not outlive it.
    native.entries = std::shared_ptr<std::vector<NativeWindows::Entry>>(
        new std::vector<NativeWindows::Entry>(), [](std::vector<NativeWindows::Entry>* entries) {
            for (auto& entry : *entries) SDL_DestroyWindow(entry.window);
            delete entries;
            if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        });
}

// A native window for each new `Window`; false, with the exit asked for, when video or a window fails.
bool open_new_windows(World& world, NativeWindows& native, const std::vector<Entity>& windows) {
    // Starting video here means that an app which has no windows never starts it.
    if (!init_video(native)) {
        world.write_message(AppExit::error(1));
        return false;
    }
    for (Entity e : windows) {
        // Windows opened in an earlier frame are skipped, so the same list can be passed each
        // time.
        if (entry_for(native, e)) continue;
        // The component is filled in without marking it changed; the mark is set below only once
        // the native window exists.
        Window& window = world.get_mut<Window>(e).bypass_change_detection();
        if (!create_native(world, native, e, window)) {
            world.write_message(AppExit::error(1));
            return false;
        }
        world.get_mut<Window>(e).set_changed();
    }
    return true;
}

// Text input on or off as the resource asks; whether it is on.
bool sync_text_input(World& world) {
    // A missing resource counts as off.
    const bool text_on = world.get_resource<TextInputEnabled>() && world.resource<TextInputEnabled>().enabled;
    // Compared with SDL's own state, so starting or stopping happens only on a real switch.
    if (text_on != bool(SDL_IsTextInputActive())) {
        if (text_on) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    return text_on;
}

// What one poll of the events reads and gathers.
struct EventReading {
    // Holds references to the caller's data, so it is meant to live for a single read.
    World& world;
    NativeWindows& native;
    bool text_on = false;
    std::vector<KeyboardInput>& keys;  // written after the events, each with the text typed with it

    // Events can still be queued for a window that has been destroyed; those get the placeholder
    // entity.
    Entity window_of(std::uint32_t id) const {
        const auto* entry = entry_by_id(native, id);
        return entry ? entry->entity : Entity::placeholder();
    }
    template <typename F>
    void with_window(Entity e, F&& f) const {
        // The entity may have been despawned or lost its `Window` while its events were waiting,
        // and then the change is dropped.
        if (world.is_alive(e) && world.has<Window>(e)) f(world.get_mut<Window>(e));
    }
};

// Applies one window event to the component. Size changes are left to `refresh_window_sizes`.
void read_window_event(const EventReading& r, const SDL_WindowEvent& event) {
    const Entity e = r.window_of(event.windowID);
    switch (event.event) {
        // Only a request is sent; whether the window really closes is decided by
        // `close_requested_windows` at the end of the frame.
        case SDL_WINDOWEVENT_CLOSE: r.world.write_message(WindowCloseRequested{e}); break;
        case SDL_WINDOWEVENT_MINIMIZED: r.with_window(e, [](Mut<Window> w) { w->minimized = true; }); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            r.with_window(e, [](Mut<Window> w) {
                // Reading first avoids marking the component as changed when the flag is already
                // clear.
                if (w.read().minimized) w->minimized = false;
                if (w.read().hidden) w->hidden = false;
            });
            break;
        case SDL_WINDOWEVENT_HIDDEN: r.with_window(e, [](Mut<Window> w) { w->hidden = true; }); break;
        // The new display may run at another rate, and the frame pacing follows the stored one.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            r.with_window(e, [&](Mut<Window> w) {
                if (const auto* entry = entry_by_id(r.native, event.windowID))
                    w->refresh_rate = refresh_rate_of(entry->window);
            });
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: r.with_window(e, [](Mut<Window> w) { w->focused = true; }); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: r.with_window(e, [](Mut<Window> w) { w->focused = false; }); break;
        case SDL_WINDOWEVENT_LEAVE: r.with_window(e, [](Mut<Window> w) { w->physical_cursor.reset(); }); break;
        default: break;
    }
}

// The text belongs to the key press just before it; without one it is a key of its own.
void read_text_input(const EventReading& r, const SDL_TextInputEvent& event) {
    // Searches from the back, so the text goes to the latest press even if a release was read in
    // between.
    auto it = std::find_if(r.keys.rbegin(), r.keys.rend(),
                           [](const KeyboardInput& k) { return k.state == ButtonState::Pressed; });
    // Text already present is kept. If two text events follow one press, the first fills it and
    // the second becomes a message of its own.
    if (it != r.keys.rend() && it->text.empty()) {
        it->text = event.text;
    } else {
        KeyboardInput input;
        // No physical key is known for such text, as with an input method that commits a word, so
        // the code is marked unidentified.
        input.key_code = unidentified_key(0);
        input.logical_key = {LogicalKey::Kind::Character, event.text};
        input.text = event.text;
        input.window = r.window_of(event.windowID);
        r.keys.push_back(std::move(input));
    }
}

void read_mouse_motion(const EventReading& r, const SDL_MouseMotionEvent& event) {
    const Entity e = r.window_of(event.windowID);
    // The relative motion is sent even if the window is unknown; the cursor position below needs a
    // live `Window`.
    r.world.write_message(MouseMotion{{float(event.xrel), float(event.yrel)}});
    r.with_window(e, [&](Mut<Window> w) {
        const float ratio = w.read().resolution.scale_factor;
        // SDL gives the position in window units, and the scale factor turns it into physical
        // pixels: x = 100 at a factor of 2 is stored as 200.
        w->physical_cursor = glm::vec2(float(event.x), float(event.y)) * ratio;
        r.world.write_message(CursorMoved{e, *w.read().cursor_position()});
    });
}

// A press puts the cursor where the button went down.
void read_mouse_button(const EventReading& r, const SDL_MouseButtonEvent& event) {
    // A release leaves the stored cursor alone and only sends the button message.
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (down)
        r.with_window(r.window_of(event.windowID), [&](Mut<Window> w) {
            const float ratio = w.read().resolution.scale_factor;
            const glm::vec2 at = glm::vec2(float(event.x), float(event.y)) * ratio;
            // A press without movement leaves the component unmarked.
            if (w.read().physical_cursor != at) w->physical_cursor = at;
        });
    // Sent after the cursor is stored, so the position already fits the press when the message is
    // read.
    r.world.write_message(MouseButtonInput{mouse_button_from_sdl(event.button),
                                           down ? ButtonState::Pressed : ButtonState::Released,
                                           r.window_of(event.windowID)});
}

// Reads the frame's events into messages. A press ends them: what follows it (a move away) waits for the
// next frame, so the press is read where the button went down.
void read_events(const EventReading& r) {
    SDL_Event event;
    bool pressed = false;
    // With a press, a move and a release queued, this frame takes the press and leaves the other
    // two in SDL's queue for the next one.
    while (!pressed && SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                // Quitting the program is treated as a close request for each listed window, so
                // the same settings apply as for a single close.
                for (const auto& entry : *r.native.entries) r.world.write_message(WindowCloseRequested{entry.entity});
                break;
            case SDL_WINDOWEVENT: read_window_event(r, event.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyboardInput input = keyboard_input_from_sdl(event.key, r.text_on);
                input.window = r.window_of(event.key.windowID);
                // Keys are held back instead of written at once, because a later text event may
                // still add its text to them.
                r.keys.push_back(std::move(input));
                break;
            }
            case SDL_TEXTINPUT: read_text_input(r, event.text); break;
            case SDL_MOUSEMOTION: read_mouse_motion(r, event.motion); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Only a press stops the loop; a release lets reading go on.
                pressed = event.type == SDL_MOUSEBUTTONDOWN;
                read_mouse_button(r, event.button);
                break;
            case SDL_MOUSEWHEEL: {
                MouseWheel wheel = mouse_wheel_from_sdl(event.wheel);
                wheel.window = r.window_of(event.wheel.windowID);
                r.world.write_message(wheel);
                break;
            }
            default: break;
        }
    }
}

// Sizes are read every frame: resize events do not always come (full screen).
void refresh_window_sizes(World& world, const NativeWindows& native) {
    // Compares the native size with the component and reports a `WindowResized` only on a
    // difference.
    for (const auto& entry : *native.entries) {
        // An entry whose entity is gone stays listed until the end of the frame, so it has to be
        // skipped here.
        if (!world.is_alive(entry.entity) || !world.has<Window>(entry.entity)) continue;
        // Works on a copy, since asking for mutable access and writing to it would mark the window
        // as changed in each frame.
        Window current = *world.get<Window>(entry.entity);
        const WindowResolution before = current.resolution;
        refresh_resolution(entry.window, current);
        if (current.resolution.physical_width != before.physical_width ||
            current.resolution.physical_height != before.physical_height ||
            current.resolution.scale_factor != before.scale_factor) {
            Mut<Window> window = world.get_mut<Window>(entry.entity);
            // Only the three measured fields are written back, leaving the rest of the component
            // as it is.
            window->resolution.physical_width = current.resolution.physical_width;
            window->resolution.physical_height = current.resolution.physical_height;
            window->resolution.scale_factor = current.resolution.scale_factor;
            // The message carries the logical size, unlike the physical values compared above.
            world.write_message(WindowResized{entry.entity, window.read().resolution.width(),
                                              window.read().resolution.height()});
        }
    }
}

}  // namespace

// The order matters: the list must exist before windows are added, windows must be open before
// their events are matched to entities, and sizes are refreshed last so they reflect what the
// events did.
void window_events_system(World& world) {
    NativeWindows& native = world.resource<NativeWindows>();
    ensure_window_entries(native);
    // Taken as a copy, because opening windows works on the same world.
    const std::vector<Entity> windows = world.storage<Window>().entities();
    // With no window wanted and none open there is nothing to read. An entry whose entity is gone
    // still keeps the reading going.
    if (windows.empty() && native.entries->empty()) return;
    // When opening fails the exit message has been written, and the rest of the frame's window
    // work is skipped.
    if (!open_new_windows(world, native, windows)) return;

    const bool text_on = sync_text_input(world);
    std::vector<KeyboardInput> keys;
    read_events({world, native, text_on, keys});
    // Written once reading is over, when the texts are complete; key messages therefore follow the
    // mouse messages of the same frame.
    for (KeyboardInput& key : keys) world.write_message(std::move(key));
    refresh_window_sizes(world, native);
}

namespace {

// Despawns the entity only. The native window goes when `release_native_windows` finds its entity
// missing. The `contains` test drops requests for placeholders and for windows already gone.
void close_requested_windows(Commands commands, MessageReader<WindowCloseRequested> requests, Res<WindowSettings> settings,
                             Query<Entity, With<Window>> windows) {
    for (const WindowCloseRequested& request : requests.read())
        if (settings->close_when_requested && windows.contains(request.window)) commands.entity(request.window).despawn();
}

void exit_on_window_closed(Query<Entity, With<PrimaryWindow>, With<Window>> primary, Query<Entity, With<Window>> windows,
                           Res<NativeWindows> native, Res<WindowSettings> settings, MessageWriter<AppExit> exit) {
    switch (settings->exit_condition) {
        case ExitCondition::OnPrimaryClosed:
            // Without `had_primary` an app that starts without a primary window would end in its
            // first frame.
            if (native->had_primary && primary.is_empty()) exit.write(AppExit::success());
            break;
        case ExitCondition::OnAllClosed:
            // The list still holds the closed windows at this point, which shows that there were
            // some. This is why the check has to run before they are released.
            if (native->entries && !native->entries->empty() && windows.is_empty()) exit.write(AppExit::success());
            break;
        case ExitCondition::DontExit: break;
    }
}

// Destroys native windows whose entity died or lost its `Window`, and reveals the others when no
// renderer does so.
void release_native_windows(World& world) {
    NativeWindows& native = world.resource<NativeWindows>();
    if (!native.entries) return;
    auto& entries = *native.entries;
    for (auto it = entries.begin(); it != entries.end();) {
        if (!world.is_alive(it->entity) || !world.has<Window>(it->entity)) {
            // What lives on the window (a swapchain, a surface) goes first.
            for (const auto& release : native.before_destroy) release(world, it->entity);
            SDL_DestroyWindow(it->window);
            log::debug(target, "window destroyed");
            // `erase` returns the next valid position, so the iterator advances only in the other
            // branch.
            it = entries.erase(it);
        } else {
            // Without a renderer to show them, windows appear once their first frame ran.
            if (!native.renderer_shows_windows) show_native_window(native, it->entity);
            ++it;
        }
    }
}

}  // namespace

void window_lifecycle_system(World& world) { release_native_windows(world); }

// Picks the pause until the next frame. With no primary window, or one with nothing to draw on, it
// is the idle timeout, which an event may cut short; otherwise it is one period of the rate that
// applies, and events do not shorten it.
FrameWait frame_wait(const Window* primary, const FramePacing& pacing) {
    using seconds = std::chrono::duration<double>;
    // Rates below 1 Hz are raised to 1, so a rate of 0 gives a full second instead of a division
    // by zero; 60 Hz gives about 16.7 ms.
    const auto period = [](float hz) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(seconds(1.0 / std::max(hz, 1.0f)));
    };
    if (!primary || primary->is_drawable_empty()) return {pacing.idle_timeout, true};
    if (!primary->focused) return {period(pacing.unfocused_rate), false};
    return {period(primary->refresh_rate > 0.0f ? primary->refresh_rate : pacing.fallback_refresh_rate), false};
}

// Updates the app until an exit is asked for and returns its code. The first frame runs before the
// first check, so an exit written during it is seen at once.
int run_window_loop(App& app) {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now();
    while (true) {
        app.update();
        if (auto exit = app.should_exit()) return exit->code;
        World& world = app.world();
        const Window* primary = nullptr;
        // Takes the first entity marked primary that really has a `Window`; with none the pointer
        // ends as null and the idle wait applies.
        for (Entity e : world.storage<PrimaryWindow>().entities())
            if ((primary = world.get<Window>(e))) break;
        const FrameWait wait = frame_wait(primary, world.resource<WindowSettings>().pacing);
        // Deadlines follow on from each other so the rate holds while frame times vary; a late frame does
        // not make the next ones hurry.
        const auto now = clock::now();
        // With a deadline of 100 ms and a period of 16, a frame done at 105 waits until 116. One
        // done at 130 starts the next at once, and counting goes on from 130.
        deadline = std::max(deadline + wait.period, now);
        if (deadline == now) continue;
        // Waiting for events needs SDL's video part, so an app that has not started it sleeps
        // instead.
        if (wait.wake_on_event && SDL_WasInit(SDL_INIT_VIDEO)) {
            // Rounded up, because a remainder of 0.4 ms cut down to 0 would make SDL return
            // immediately and the loop spin.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            // Leaves the event queued for the next frame to read.
            if (SDL_WaitEventTimeout(nullptr, int(left.count())) == 1) deadline = clock::now();
        } else {
            std::this_thread::sleep_until(deadline);
        }
    }
}

void WindowPlugin::build(App& app) const {
    app.insert_resource(WindowSettings{exit_condition, close_when_requested, pacing});
    // The app's main loop is replaced by the paced one above.
    app.set_runner(run_window_loop);
    app.init_resource<NativeWindows>();
    app.init_resource<TextInputEnabled>();
    app.add_message<WindowCloseRequested>();
    app.add_message<WindowResized>();
    app.add_message<KeyboardInput>();
    app.add_message<MouseButtonInput>();
    app.add_message<MouseWheel>();
    app.add_message<MouseMotion>();
    app.add_message<CursorMoved>();
    app.add_message<AppExit>();
    // Spawns only the entity; its native window is opened by the event system in the first frame.
    if (primary_window) app.world().spawn(*primary_window, PrimaryWindow{}, EngineOwned{});
    // Input is read first in the frame: the window's events before anything else.
    app.add_systems(PreUpdate, system<window_events_system>().in_set(WindowSet::Events).before(InputSet::Read));
    // The three systems are chained: requests are handled, then the exit condition looks at what
    // is left, and only then are native windows destroyed.
    app.add_systems(Last, system<close_requested_windows>());
    app.add_systems(Last, system<exit_on_window_closed>().after<close_requested_windows>());
    app.add_systems(Last, system<window_lifecycle_system>().after<exit_on_window_closed>());
}

}  // namespace engine
