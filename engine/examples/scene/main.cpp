// A lit scene of procedural meshes, in a window or, with
// `--headless --screenshot FILE`, drawn offscreen into a PNG.
#include "example_scene.hpp"

#include "engine/app/app.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

#include <cstdio>
#include <cstring>
#include <string>

using namespace engine;

namespace {

void close_on_escape(Res<ButtonInput<KeyCode>> keys, MessageWriter<AppExit> exit) {
    if (keys->just_pressed(KeyCode::Escape)) exit.write(AppExit::success());
}

// Returns the exit code for a bad command line, so that callers can print and leave in one
// statement.
int usage() {
    std::fprintf(stderr,
                 "usage: scene_example [--headless --screenshot FILE] [--frames N] [--meshes N] [--windowed] "
                 "[--validation]\n");
    return 2;
}

}  // namespace

// Parses the arguments, builds the app, spawns the scene and picks one of three ways to run:
// offscreen, a fixed number of frames, or until an exit is requested. Bad arguments return 2
// before any plugin is added.
int main(int argc, char** argv) {
    log::init_from_env();
    bool headless = false, windowed = false, validation = false;
    std::string screenshot;
    long frames = -1;
    int meshes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and advances `i`, so the loop does not read it again as an
        // option. Null means the option was the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") headless = true;
        else if (arg == "--windowed") windowed = true;
        else if (arg == "--validation") validation = true;
        else if (arg == "--screenshot") {
            const char* v = value();
            if (!v) return usage();
            screenshot = v;
        } else if (arg == "--frames" || arg == "--meshes") {
            const char* v = value();
            char* end = nullptr;
            const long n = v ? std::strtol(v, &end, 10) : -1;
            // `!v` must come first, since `end` is still null without a value. Trailing text as in
            // `12x` leaves `*end` non-zero, and a number too big for long is clamped by strtol and
            // fails the upper limit. That limit also makes the cast to int below lossless.
            if (!v || *end || n < 0 || n > 1'000'000) return usage();
            if (arg == "--frames") frames = n;
            else meshes = int(n);
        } else {
            return usage();
        }
    }
    if (!screenshot.empty() && !headless) {
        std::fprintf(stderr, "--screenshot needs --headless\n");
        return 2;
    }

    App app;
    app.add_plugin(MinimalPlugins{});
    app.add_plugin(InputPlugin{});
    RenderPlugin render;
    render.headless = headless;
    render.validation = validation;
    if (!headless) {
        WindowPlugin window;
        window.primary_window->title = "Velmorin scene example";
        window.primary_window->mode = windowed ? WindowMode::Windowed : WindowMode::BorderlessFullscreen;
        app.add_plugin(window);
    }
    app.add_plugin(render);
    app.add_systems(Update, close_on_escape);
    // Comes after the render plugin, because spawning looks up asset stores in the world.
    example::spawn_example_scene(app, {meshes});

    if (headless) {
        // Both a missing `--frames` (-1) and `--frames 0` fall back to 3 frames.
        const int code = run_headless(app, frames > 0 ? frames : 3, screenshot);
        const auto& context = app.world().resource<RenderContext>();
        // Validation messages turn an otherwise successful run into a failure; a non-zero code
        // from the run itself is passed on unchanged.
        if (code == 0 && context.renderer && context.renderer->validation_messages() > 0) {
            std::fprintf(stderr, "%u validation messages\n", context.renderer->validation_messages());
            return 1;
        }
        return code;
    }
    // Without a positive frame count the app runs on until something such as the Escape handler
    // writes `AppExit`.
    if (frames > 0) return run_frames(app, std::uint64_t(frames)) == 0 ? 0 : 1;
    return app.run();
}
