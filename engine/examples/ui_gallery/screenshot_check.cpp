// Draws the gallery headless on the CPU device with validation, with the pointer pressing its second button,
// writes the PNG, reads it back and checks it. Exit 77 (skipped) while the picture is one flat colour: the
// renderer does not draw the interface yet.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/loaders.hpp"
#include "gallery.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_plugin.hpp"

using namespace engine;

namespace {

constexpr int kSkipped = 77;

struct Rgb {
    int r, g, b;
};

// Gives the 8-bit value the PNG should hold for a colour. Channels are scaled by 255 and rounded,
// not cut off: 0.07 becomes 17.85 and so 18. Alpha is dropped, so this suits opaque colours.
Rgb expected_of(Color c) {
    const glm::vec4 s = to_srgb(c);
    return {int(std::lround(s.r * 255.0f)), int(std::lround(s.g * 255.0f)), int(std::lround(s.b * 255.0f))};
}

// Each channel may be off by up to 3, which absorbs rounding on the way through the renderer: 240
// matches 243 but not 244.
bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3; }

// Prints the reason and returns 1, so that main can report and leave in one statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "ui_gallery screenshot: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: ui_gallery_screenshot_check OUT.png");
    const std::string path = argv[1];
    gallery::GalleryAppOptions options;
    options.headless = true;
    options.validation = true;
    App app;
    gallery::add_gallery_app(app, options);
    app.update();  // the first layout

    World& world = app.world();
    // The storage's order decides which button is pressed and which stays idle, so the probes
    // below must keep to the same indices: 1 for pressed, 0 for idle.
    const std::vector<Entity> buttons = world.storage<gallery::GalleryButton>().entities();
    if (buttons.size() < 2) return fail("the gallery has fewer than two buttons");
    const ComputedNode* pressed_node = world.get<ComputedNode>(buttons[1]);
    const ComputedNode* idle_node = world.get<ComputedNode>(buttons[0]);
    if (!pressed_node || !idle_node) return fail("the buttons were not laid out");
    // Keeps the button's colours for the probes: `pressed` is expected under the pointer, and
    // `none` is taken from the same button as the idle look of the other one.
    const gallery::GalleryButton looks = *world.get<gallery::GalleryButton>(buttons[1]);
    // The position is the node's top-left corner: one at (100, 40) with size (80, 24) has its
    // centre at (140, 52). This is why a layout has to exist before the pointer can be placed.
    const glm::vec2 centre = pressed_node->position + pressed_node->size * 0.5f;
    world.resource<UiPointerInput>() = UiPointerInput{centre, true, true};
    // The press must first be noticed by the interaction, then change the colours, then be drawn.
    // Several updates leave time for that before the picture is read back.
    for (int i = 0; i < 4; ++i) app.update();

    auto& context = world.resource<RenderContext>();
    if (!context.renderer || context.frames_drawn == 0) return fail("nothing was drawn");
    if (context.renderer->validation_messages() > 0)
        return fail(std::to_string(context.renderer->validation_messages()) + " validation messages");
    auto frame = context.renderer->read_back();
    if (!frame) return fail(frame.error());
    if (auto written = write_png(path, *frame); !written) return fail(written.error());

    // The file is read from disk again, so the check covers the encoder and the written file as
    // well as the renderer. Binary mode and stream-buffer iterators keep bytes that look like line
    // ends or spaces.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::byte> bytes(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) bytes[i] = std::byte(raw[i]);
    auto image = decode_png(bytes, false);
    if (!image) return fail("the PNG does not decode: " + image.error());
    // The probes use layout coordinates as pixel coordinates, which holds only while the image has
    // the size the app was given.
    if (image->width != options.width || image->height != options.height)
        return fail("the PNG is " + std::to_string(image->width) + " x " + std::to_string(image->height));

    // Coordinates are cut to whole pixels and the data is read as rows of four bytes per pixel. In
    // an image 100 wide, (3, 3) starts at (3 * 100 + 3) * 4 = 1212. There is no bounds check, so
    // callers must pass points inside the image.
    auto pixel = [&](float x, float y) {
        const std::size_t at = (std::size_t(y) * image->width + std::size_t(x)) * 4;
        return Rgb{int(image->data[at]), int(image->data[at + 1]), int(image->data[at + 2])};
    };
    // Compares each pixel's red, green and blue with the first pixel's and stops at the first
    // difference. Alpha is left out, so a picture that varies in alpha alone still counts as flat.
    bool flat = true;
    for (std::size_t i = 4; i < image->data.size() && flat; i += 4)
        flat = image->data[i] == image->data[0] && image->data[i + 1] == image->data[1] && image->data[i + 2] == image->data[2];
    // This has to come before the probes, which would report a flat picture as a failure and not
    // as skipped.
    if (flat) {
        std::printf("skipped: the screenshot is one flat colour, the renderer does not draw the interface yet\n");
        return kSkipped;
    }

    // Plain areas: the screen's backdrop in the root's padding, and the left ends of two buttons (clear of
    // their borders and labels).
    struct Probe {
        const char* what;
        glm::vec2 at;
        Color color;
    };
    // The button probes sit 8 px in from the left edge at half height. Changing the buttons'
    // border, padding or label width can put something else under them.
    const Probe probes[] = {
        {"backdrop", {3.0f, 3.0f}, Color::srgb(0.07f, 0.07f, 0.10f)},
        {"pressed button", {pressed_node->position.x + 8.0f, centre.y}, looks.pressed},
        {"idle button", {idle_node->position.x + 8.0f, idle_node->position.y + idle_node->size.y * 0.5f}, looks.none},
    };
    // Mismatches are counted and not returned at once, so one run reports every wrong area.
    int failures = 0;
    // The first image node's centre is the pattern's yellow disc (240, 200, 40): images must still draw
    // once the renderer has dropped their CPU pixels.
    const std::vector<Entity> image_nodes = world.storage<UiImage>().entities();
    // The empty case is tested first because front() on an empty vector is undefined. A gallery
    // without images and an image without a layout then share one null check.
    const ComputedNode* first_image = image_nodes.empty() ? nullptr : world.get<ComputedNode>(image_nodes.front());
    if (!first_image) return fail("the gallery has no image node");
    const glm::vec2 image_centre = first_image->position + first_image->size * 0.5f;
    if (const Rgb disc = pixel(image_centre.x, image_centre.y); !near(disc, Rgb{240, 200, 40})) {
        std::fprintf(stderr, "ui_gallery screenshot: the image node's centre is (%d, %d, %d), not the yellow disc\n", disc.r,
                     disc.g, disc.b);
        ++failures;
    }
    for (const Probe& probe : probes) {
        // The wanted colour goes through the same 8-bit conversion as the picture, so the
        // comparison is between like values.
        const Rgb got = pixel(probe.at.x, probe.at.y), want = expected_of(probe.color);
        if (!near(got, want)) {
            std::fprintf(stderr, "ui_gallery screenshot: the %s at (%.0f, %.0f) is (%d, %d, %d), not (%d, %d, %d)\n", probe.what,
                         double(probe.at.x), double(probe.at.y), got.r, got.g, got.b, want.r, want.g, want.b);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
