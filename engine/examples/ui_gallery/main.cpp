// The interface gallery, in a window or, with `--headless --screenshot FILE`, drawn offscreen into a PNG.
#include "gallery.hpp"

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace engine;

namespace {

// Returning the exit code lets main write `return usage()`. Bad arguments end with 2, while a
// failed run ends with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: ui_gallery [--windowed] [--frames N] [--validation]\n"
                 "       ui_gallery --headless [--screenshot FILE] [--frames N] [--cursor X,Y [--press]] [--validation]\n");
    return 2;
}

// A null text is accepted as "no value", so the result of value() can be passed in unchecked. The
// whole string must be a decimal number from 1 to 1,000,000: "12x" leaves *end at 'x' and fails,
// and a number too big for long is clamped by strtol to a limit that the range test rejects.
std::optional<long> parse_count(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end || n < 1 || n > 1'000'000) return std::nullopt;
    return n;
}

// "X,Y" in px from the top-left, inside the image.
std::optional<glm::vec2> parse_point(const char* text, const gallery::GalleryAppOptions& options) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const float x = std::strtof(text, &end);
    // The comma must follow the first number directly, so "10,20" passes and "10 ,20" doesn't.
    if (end == text || *end != ',') return std::nullopt;
    const char* rest = end + 1;
    const float y = std::strtof(rest, &end);
    if (end == rest || *end) return std::nullopt;
    // The comparison is written as a negated "inside" test because strtof accepts "nan": every
    // comparison with NaN is false, so NaN is turned away too. The upper bounds are exclusive, as
    // the last pixel column is width - 1.
    if (!(x >= 0 && y >= 0 && x < float(options.width) && y < float(options.height))) return std::nullopt;
    return glm::vec2(x, y);
}

}  // namespace

int main(int argc, char** argv) {
    log::init_from_env();
    gallery::GalleryAppOptions options;
    bool press = false;
    std::string screenshot;
    std::optional<long> frames;
    std::optional<glm::vec2> cursor;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Taking a value moves i on, so the loop doesn't read that value again as an option. When
        // the option is the last argument the result is null, which the callers treat as a usage
        // error.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--headless") options.headless = true;
        else if (arg == "--windowed") options.windowed = true;
        else if (arg == "--validation") options.validation = true;
        else if (arg == "--press") press = true;
        else if (arg == "--screenshot") {
            const char* v = value();
            if (!v || !*v) return usage();
            screenshot = v;
        } else if (arg == "--frames") {
            // The assignment is meant: the optional is stored and then tested for holding a value.
            if (!(frames = parse_count(value()))) return usage();
        } else if (arg == "--cursor") {
            if (!(cursor = parse_point(value(), options))) return usage();
        } else {
            return usage();
        }
    }
    // Combinations are checked after the loop, so the options may come in any order: `--press
    // --cursor 5,5 --headless` is as good as the reverse.
    if ((!screenshot.empty() || cursor) && !options.headless) {
        std::fprintf(stderr, "--screenshot and --cursor need --headless\n");
        return 2;
    }
    if (press && !cursor) {
        std::fprintf(stderr, "--press needs --cursor\n");
        return 2;
    }

    App app;
    gallery::add_gallery_app(app, options);
    if (!options.headless) {
        // With a frame count the window closes by itself, and any non-zero result of run_frames
        // becomes exit code 1. Without one, the app's own result is passed on.
        if (frames) return run_frames(app, std::uint64_t(*frames)) == 0 ? 0 : 1;
        return app.run();
    }

    // A still pointer, so that a screenshot can show a hovered or pressed button.
    if (cursor) app.insert_resource(UiPointerInput{*cursor, press, press});
    // Layout lands in the first frame, interaction and colours in the next; two frames are in flight.
    const long count = frames.value_or(4);
    // The app may ask to exit before the count is reached, so fewer frames than requested can have
    // run. The checks below therefore look at what was really drawn.
    for (long i = 0; i < count && !app.should_exit(); ++i) app.update();
    auto& context = app.world().resource<RenderContext>();
    // This must come before the uses of context.renderer below, which dereference it without
    // another test.
    if (!context.renderer || context.frames_drawn == 0) {
        std::fprintf(stderr, "nothing was drawn\n");
        return 1;
    }
    // Validation messages fail the run before the screenshot is saved, so such a run leaves no new
    // picture behind.
    if (const auto messages = context.renderer->validation_messages(); messages > 0) {
        std::fprintf(stderr, "%u validation messages\n", messages);
        return 1;
    }
    if (!screenshot.empty()) {
        if (auto saved = save_screenshot(context, screenshot); !saved) {
            std::fprintf(stderr, "%s\n", saved.error().c_str());
            return 1;
        }
    }
    return 0;
}
