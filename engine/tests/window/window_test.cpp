// A real window under a virtual display: creation, showing after the first
// frame, resizing with the swapchain following, hiding, closing and despawning.
#include "engine/window/window.hpp"

#include "engine/app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

Window small_window() {
    Window w;
    w.title = "Velmorin !";
    w.mode = WindowMode::Windowed;
    w.resolution.physical_width = 160;
    w.resolution.physical_height = 120;
    return w;
}

std::optional<Entity> primary(App& app) {
    for (Entity e : app.world().storage<PrimaryWindow>().entities()) return e;
    return std::nullopt;
}

// One test case on purpose: each case is its own process under its own
// virtual display, and parallel xvfb-run starts can race for a display number.
std::ptrdiff_t first_record(const log::CaptureLogs& logs, std::string_view text) {
    const auto records = logs.records();
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const log::Record& r) { return r.message.find(text) != std::string::npos; });
    return it == records.end() ? -1 : it - records.begin();
}

void shown_after_first_frame_follows_resizes_and_ends_the_app_when_despawned() {
    log::CaptureLogs logs;
    std::optional<App> made(std::in_place);
    App& app = *made;
    app.add_plugins(MinimalPlugins{}, InputPlugin{});
    app.add_plugin(WindowPlugin{small_window()});
    RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    const Entity window = *primary(app);
    app.world().spawn(Camera{}, Transform::from_xyz(0, 0, 5));

    app.update();
    SDL_Window* sdl = native_window(app.world().resource<NativeWindows>(), window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Velmorin !");
    auto& context = app.world().resource<RenderContext>();
    ASSERT_TRUE(context.renderer);
    EXPECT_EQ(context.last_status, FrameStatus::Drawn);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(app.world().get<Window>(window)->resolution.physical_width, 160u);

    SDL_SetWindowSize(sdl, 200, 100);
    for (int i = 0; i < 4; ++i) app.update();
    EXPECT_EQ(app.world().get<Window>(window)->resolution.physical_width, 200u);
    EXPECT_EQ(app.world().get<Window>(window)->resolution.physical_height, 100u);
    EXPECT_EQ(context.last_status, FrameStatus::Drawn);

    // A surface that clamps the size asked for (here: the window is smaller) is built for once, not every
    // frame.
    {
        const RenderAssets assets{app.world().resource<Assets<Mesh>>(), app.world().resource<Assets<StandardMaterial>>(),
                                  app.world().resource<Assets<Image>>()};
        std::uint32_t builds = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(context.renderer->render(context.frame, assets, PixelExtent{999, 777}), FrameStatus::Drawn);
            builds += context.renderer->stats().swapchain_builds;
        }
        EXPECT_EQ(builds, 1u);
        app.update();  // back to the window's own size: one more build
        EXPECT_EQ(context.renderer->stats().swapchain_builds, 1u);
        app.update();
        EXPECT_EQ(context.renderer->stats().swapchain_builds, 0u);
    }

    // Hidden (unmapped) by the window system: nothing is drawn until it is shown again.
    SDL_HideWindow(sdl);
    app.update();
    EXPECT_TRUE(app.world().get<Window>(window)->hidden);
    EXPECT_EQ(context.last_status, FrameStatus::Skipped);
    SDL_ShowWindow(sdl);
    app.update();
    EXPECT_FALSE(app.world().get<Window>(window)->hidden);
    EXPECT_EQ(context.last_status, FrameStatus::Drawn);

    // Minimised: nothing is drawn, and nothing hangs.
    app.world().get_mut<Window>(window)->minimized = true;
    app.update();
    EXPECT_EQ(context.last_status, FrameStatus::Skipped);
    app.world().get_mut<Window>(window)->minimized = false;
    app.update();
    EXPECT_EQ(context.last_status, FrameStatus::Drawn);
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
    EXPECT_FALSE(app.should_exit());

    // Despawned (as Quit does): the GPU is waited for and the swapchain and surface go before the window.
    app.world().despawn(window);
    app.update();
    ASSERT_TRUE(app.should_exit());
    EXPECT_TRUE(app.should_exit()->is_success());
    EXPECT_FALSE(context.renderer->has_surface());
    const auto released = first_record(logs, "released the window's swapchain and surface");
    const auto destroyed = first_record(logs, "window destroyed");
    ASSERT_GE(released, 0);
    EXPECT_LT(released, destroyed);
    app.update();  // frames after it draw nothing and complain about nothing
    made.reset();
    EXPECT_EQ(logs.count("validation"), 0u);
    EXPECT_EQ(logs.count(log::Level::Error, ""), 0u);
}

void close_request_despawns_the_window_and_keys_and_text_arrive_first() {
    App app;
    app.add_plugins(MinimalPlugins{}, InputPlugin{});
    app.add_plugin(WindowPlugin{small_window()});
    app.world().resource_mut<TextInputEnabled>()->enabled = true;
    bool escape_seen_in_update = false;
    std::string typed;
    app.add_systems(Update, [&](Res<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> events) {
        escape_seen_in_update |= keys->just_pressed(KeyCode::Escape);
        for (const KeyboardInput& e : events.read()) typed += e.text;
    });
    app.update();
    const Entity window = *primary(app);
    SDL_Window* sdl = native_window(app.world().resource<NativeWindows>(), window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);  // shown without a renderer too

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.windowID = SDL_GetWindowID(sdl);
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(sdl);
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "\xC3\xA9");
    SDL_Event a = key;
    a.key.keysym.scancode = SDL_SCANCODE_E;
    a.key.keysym.sym = SDLK_e;
    SDL_PushEvent(&a);
    SDL_PushEvent(&text);
    app.update();
    EXPECT_TRUE(escape_seen_in_update);
    EXPECT_EQ(typed, "\x1b\xC3\xA9");

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&close);
    app.update();
    EXPECT_FALSE(app.world().is_alive(window));
    ASSERT_TRUE(app.should_exit());
    app.update();
    EXPECT_EQ(native_window(app.world().resource<NativeWindows>(), window), nullptr);
}

// Under load one frame may hold a press and the move after it: the press must
// be seen at the spot where the button went down, the move a frame later.
void a_press_is_read_where_the_button_went_down() {
    App app;
    app.add_plugins(MinimalPlugins{}, InputPlugin{});
    app.add_plugin(WindowPlugin{small_window()});
    struct Frame {
        bool pressed = false;
        glm::vec2 cursor{-1.0f};
        bool moved_away = false;  // the move after the press arrived
    };
    std::vector<Frame> seen;
    app.add_systems(Update, [&](Res<ButtonInput<MouseButton>> buttons, Query<const Window&> windows,
                                MessageReader<CursorMoved> moves) {
        Frame frame{buttons->just_pressed(MouseButton::Left)};
        for (auto [window] : windows) frame.cursor = window.cursor_position().value_or(glm::vec2(-1.0f));
        for (const CursorMoved& move : moves.read()) frame.moved_away |= move.position == glm::vec2(150, 100);
        seen.push_back(frame);
    });
    app.update();
    SDL_Window* sdl = native_window(app.world().resource<NativeWindows>(), *primary(app));
    ASSERT_NE(sdl, nullptr);
    auto motion = [&](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(sdl);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };
    motion(10, 20);
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.windowID = SDL_GetWindowID(sdl);
    down.button.button = SDL_BUTTON_LEFT;
    down.button.state = SDL_PRESSED;
    down.button.x = 12;
    down.button.y = 22;
    SDL_PushEvent(&down);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    up.button.state = SDL_RELEASED;
    SDL_PushEvent(&up);
    motion(150, 100);
    seen.clear();
    app.update();
    app.update();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].pressed);
    EXPECT_EQ(seen[0].cursor, glm::vec2(12, 22));
    EXPECT_FALSE(seen[0].moved_away);
    EXPECT_FALSE(seen[1].pressed);
    EXPECT_TRUE(seen[1].moved_away);
}

TEST(Window, RealWindowUnderAVirtualDisplay) {
    {
        SCOPED_TRACE("window with a renderer");
        shown_after_first_frame_follows_resizes_and_ends_the_app_when_despawned();
    }
    {
        SCOPED_TRACE("window alone: close request, keys and text");
        close_request_despawns_the_window_and_keys_and_text_arrive_first();
    }
    {
        SCOPED_TRACE("a press, then a move in the same frame");
        a_press_is_read_where_the_button_went_down();
    }
}

}  // namespace
