// Tiles of the node looks: borders, corners, gradients, shadows, outlines, images and alpha.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/asset/assets.hpp"
#include "engine/render/image.hpp"
#include "tiles.hpp"

namespace gallery {
namespace {

Node centred(Node n) {
    n.justify_content = JustifyContent::Center;
    n.align_items = AlignItems::Center;
    return n;
}

// Creates the row that holds a tile's samples. It wraps, so samples too wide for one line continue
// on the next instead of running out of the tile.
Entity line_of(World& world, Entity parent, float gap = 8.0f) {
    Node r = row(gap);
    r.align_items = AlignItems::Center;
    r.flex_wrap = FlexWrap::Wrap;
    r.padding = UiRect::all(px(4));
    return child(world, parent, r);
}

void borders(World& world, Entity grid) {
    const Entity t = tile(world, grid, "borders");
    const Entity line = line_of(world, t, 10.0f);
    Node a = centred(sized(px(60), px(44)));
    // The first value is the left side, so this box has an 8 px left edge and 2 px elsewhere.
    // Unequal widths and four colours show how the sides meet at the corners.
    a.border = {px(8), px(2), px(2), px(2)};
    const BorderColor sides{swatch(0), swatch(3), swatch(4), swatch(2)};
    child(world, line, a, BackgroundColor{Color::srgb(0.25f, 0.26f, 0.32f)}, sides);
    Node b = sized(px(60), px(44));
    b.border = UiRect::all(px(6));
    child(world, line, b, BackgroundColor{Color::srgb(0.25f, 0.26f, 0.32f)},
          BorderColor{swatch(5), swatch(5), swatch(1), swatch(1)});
    Node c = sized(px(60), px(44));
    c.border = UiRect::all(px(5));
    child(world, line, c, BackgroundColor{Color::srgb(0.9f, 0.9f, 0.9f)}, BorderColor::all(Color::srgb(0.0f, 0.0f, 0.0f, 0.5f)));
    // Content-box sizing adds the border and the padding to the width.
    Node d = sized(px(40), px(20));
    // The outer box becomes 40 + 2 * (4 + 4) = 56 px wide and 20 + 16 = 36 px high. Sized by its
    // border box, it would stay at 40 by 20, with the content shrunk to 24 by 4.
    d.box_sizing = BoxSizing::ContentBox;
    d.border = UiRect::all(px(4));
    d.padding = UiRect::all(px(4));
    child(world, line, d, BackgroundColor{swatch(6)}, BorderColor::all(swatch(2)));
}

void corners(World& world, Entity grid) {
    const Entity t = tile(world, grid, "radius / pills");
    const Entity line = line_of(world, t, 8.0f);
    child(world, line, sized(px(64), px(44)), BackgroundColor{swatch(4)},
          BorderRadius{px(20), px(0), px(20), px(4)});
    // The largest radius gives a circle on a square box and a pill on the long one below, so no
    // radius has to be worked out from the size.
    child(world, line, sized(px(44), px(44)), BackgroundColor{swatch(1)}, BorderRadius::max());
    child(world, line, centred(sized(px(140), px(24))), BackgroundColor{swatch(3)}, BorderRadius::max());
    // A spinner: the border follows the round corners.
    Node ring = sized(px(40), px(40));
    ring.border = UiRect::all(px(5));
    // There is no background, so the middle stays open. Three sides are faint and one is coloured,
    // which leaves a bright arc on a pale ring.
    child(world, line, ring, BorderColor{Color::srgb(1, 1, 1, 0.2f), Color::srgb(1, 1, 1, 0.2f), swatch(2), Color::srgb(1, 1, 1, 0.2f)},
          BorderRadius::max());
    Node bordered = sized(px(64), px(36));
    bordered.border = UiRect::all(px(3));
    child(world, line, bordered, BackgroundColor{swatch(6)}, BorderColor::all(Color::white()),
          BorderRadius{percent(50), px(4), px(12), px(0)});
}

// Leaves out what a sample doesn't need. Stops without a position are spread evenly between their
// neighbours, so a plain pair covers 0% to 100%.
ColorStop stop(Color c, Val position = auto_val(), std::optional<float> hint = std::nullopt) { return {c, position, hint}; }

void gradients(World& world, Entity grid) {
    Entity t = tile(world, grid, "linear gradients");
    Entity line = line_of(world, t, 6.0f);
    // Captures line by reference, so a sample lands in whichever row line names at the time of the
    // call. Once line is reassigned for the radial tile, a call to this lambda would add its
    // sample there. Angles are in degrees, unlike the radians of UiTransform.
    auto linear = [&](Node style, float angle, std::vector<ColorStop> stops, BorderRadius radius = {}) {
        Gradient g;
        g.linear = LinearGradient{angle, std::move(stops)};
        child(world, line, style, g, radius);
    };
    linear(sized(px(150), px(26)), 90.0f, {stop(swatch(0)), stop(swatch(4))});
    linear(sized(px(72), px(40)), 0.0f, {stop(swatch(2), percent(0)), stop(swatch(1), percent(30)), stop(swatch(6), percent(100))});
    linear(sized(px(72), px(40)), 45.0f, {stop(Color::black(), percent(0), 0.2f), stop(Color::white(), percent(100))});
    linear(sized(px(150), px(24)), 270.0f, {stop(swatch(3)), stop(Color::srgb(0.4f, 0.8f, 0.4f, 0.0f))}, BorderRadius::max());

    t = tile(world, grid, "radial gradients");
    line = line_of(world, t, 6.0f);
    // The centre is a fraction of the box: {0.25, 0.25} on 72 px lies 18 px from the left and the
    // top.
    auto radial = [&](Node style, glm::vec2 center, std::vector<ColorStop> stops, BorderRadius radius = {}) {
        Gradient g;
        g.radial = RadialGradient{center, std::move(stops)};
        child(world, line, style, g, radius);
    };
    radial(sized(px(72), px(72)), {0.5f, 0.5f}, {stop(Color::white()), stop(swatch(5))}, BorderRadius::max());
    // The first and last stops have no position and so take 0% and 100% around the middle one at
    // 60%. The last is fully transparent and lets the tile show through at the rim.
    radial(sized(px(72), px(72)), {0.25f, 0.25f}, {stop(swatch(2)), stop(swatch(0), percent(60)), stop(Color::srgb(0, 0, 0, 0))});
    radial(sized(px(150), px(36)), {0.5f, 0.5f}, {stop(swatch(4)), stop(kStripColor)});
}

void shadows(World& world, Entity grid) {
    const Entity t = tile(world, grid, "box shadows");
    const Entity line = line_of(world, t, 18.0f);
    // The values of a shadow run x offset, y offset, spread, blur, colour. One node can carry
    // several, as the third sample does with a shadow on either side. The row's 18 px gap gives
    // them room beside their neighbours.
    auto shadowed = [&](std::vector<ShadowStyle> list, BorderRadius radius = {}) {
        child(world, line, sized(px(48), px(40)), BackgroundColor{Color::srgb(0.85f, 0.86f, 0.9f)}, BoxShadow{std::move(list)}, radius);
    };
    shadowed({{px(4), px(4), px(0), px(6), Color::srgb(0, 0, 0, 0.8f)}});
    // With no offset and no blur, a spread of 4 px shows as an even, hard-edged ring.
    shadowed({{px(0), px(0), px(4), px(0), swatch(0)}}, BorderRadius::all(px(8)));
    shadowed({{px(-5), px(0), px(0), px(4), swatch(4)}, {px(5), px(0), px(0), px(4), swatch(2)}});
    // The negative spread shrinks the shadow by 4 px on each side before it is blurred, so the
    // glow stays mostly below the box.
    shadowed({{px(0), px(6), px(-4), px(10), Color::srgb(0.4f, 0.6f, 1.0f, 0.9f)}}, BorderRadius::max());
}

void outlines(World& world, Entity grid) {
    const Entity t = tile(world, grid, "outlines");
    const Entity line = line_of(world, t, 16.0f);
    // Outlines take no space in the layout, so the row's gap has to make room for them. The
    // furthest reach is 6 px, as width 2 plus offset 4 or width 4 plus offset 2; two neighbours
    // need 12 of the 16 px.
    auto outlined = [&](Outline outline, BorderRadius radius = {}) {
        child(world, line, sized(px(44), px(36)), BackgroundColor{swatch(5)}, outline, radius);
    };
    outlined({px(2), px(0), Color::white()});
    outlined({px(2), px(4), swatch(2)});
    outlined({px(4), px(2), Color::srgb(1, 0.3f, 0.3f, 0.5f)}, BorderRadius::all(px(10)));
    // A negative offset draws the outline inside the box, 4 px in from its edge.
    outlined({px(1), px(-4), Color::white()}, BorderRadius::max());
}

// Paints an 8 px chequerboard with a disc in the middle, so the sample needs no image file and
// shows scaling and tint clearly.
Image pattern_image() {
    constexpr std::uint32_t side = 32;
    Image image = solid_image(side, side, ImageFormat::Rgba8Srgb, 0, 0, 0, 255);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // Pixels are stored row by row with four bytes each: x = 1, y = 2 starts at byte (2 *
            // 32 + 1) * 4 = 260. Only the first three bytes are written below; alpha keeps the 255
            // from the fill.
            std::byte* p = &image.data[(y * side + x) * 4];
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            // Indices run from 0 to 31, so the exact middle is 15.5. The squared limit of 90 gives
            // a radius of about 9.5 pixels.
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            const bool disc = dx * dx + dy * dy < 90.0f;
            p[0] = std::byte(disc ? 240 : check ? 200 : 60);
            p[1] = std::byte(disc ? 200 : check ? 200 : 60);
            p[2] = std::byte(disc ? 40 : check ? 210 : 80);
        }
    // Nearest filtering keeps the edges hard when the 32 pixels are enlarged to 56.
    image.sampler.mag_filter = FilterMode::Nearest;
    return image;
}

void images(World& world, Entity grid) {
    const Entity t = tile(world, grid, "image nodes");
    // The image is stored once and every node in this tile uses the same handle; size and tint
    // belong to the nodes.
    const Handle<Image> handle = world.resource<Assets<Image>>().add(pattern_image());
    const Entity line = line_of(world, t, 8.0f);
    auto image_node = [&](Node style, Color tint) {
        UiImage image;
        image.image = handle;  // its size comes from the image
        image.tint = tint;
        return child(world, line, style, image);
    };
    image_node(sized(px(56), px(56)), Color::white());
    // The image is square, so a width of 28 px gives a height of 28.
    image_node(sized(px(28), auto_val()), Color::white());  // the height follows the image
    image_node(sized(px(40), px(40)), Color::srgb(0.4f, 0.8f, 1.0f));
    image_node(sized(px(40), px(40)), Color::srgb(1, 1, 1, 0.4f));
    Node framed = sized(px(48), px(36));
    framed.border = UiRect::all(px(3));
    const Entity e = image_node(framed, Color::white());
    world.insert(e, BorderColor::all(swatch(1)), BorderRadius::all(px(10)));
}

void alpha(World& world, Entity grid) {
    const Entity t = tile(world, grid, "colours with alpha");
    Node area = sized(percent(100), px(70));
    const Entity a = block(world, t, area, Color::srgb(0.85f, 0.85f, 0.88f));
    // The squares are placed by hand so that they overlap in pairs: the first covers x 8 to 52,
    // the second 30 to 74, the third 52 to 96. Red and green mix in one area and green and blue in
    // another, while the one at 100 blends with the background alone.
    auto square = [&](float left, float top, Color c) {
        Node n = sized(px(44), px(44));
        n.position_type = PositionType::Absolute;
        n.left = px(left);
        n.top = px(top);
        block(world, a, n, c);
    };
    square(8, 4, Color::srgb(1, 0, 0, 0.5f));
    square(30, 20, Color::srgb(0, 0.8f, 0, 0.5f));
    square(52, 8, Color::srgb(0, 0.2f, 1, 0.5f));
    // These components are already linear and skip the sRGB conversion, so equal numbers passed to
    // srgb would give a darker colour.
    square(100, 12, Color::linear(0.2f, 0.0f, 0.4f, 0.3f));
    Node banner = centred(sized(percent(100), auto_val()));
    banner.padding = UiRect::all(px(3));
    const Entity bar = block(world, t, banner, Color::srgb(0.1f, 0.3f, 0.6f));
    Text shadowed = text("shadowed", 14.0f, Color::srgb(1.0f, 1.0f, 1.0f, 1.0f));
    shadowed.shadow = TextShadow{{0.0f, 3.0f}, Color::srgb(0, 0, 0, 0.7f)};
    Node column_of_text = column(0.0f);
    column_of_text.align_items = AlignItems::Center;
    const Entity texts = child(world, bar, column_of_text);
    child(world, texts, Node{}, shadowed);
    child(world, texts, Node{}, text("alpha 0.6", 12.0f, Color::srgb(1, 1, 1, 0.6f)));
    child(world, texts, Node{}, text("alpha 0.3", 12.0f, Color::srgb(1, 1, 1, 0.3f)));
}

}  // namespace

// Appends to the same grid in call order, so these calls also fix the order of the tiles on the
// screen.
void look_tiles(World& world, Entity grid) {
    borders(world, grid);
    corners(world, grid);
    gradients(world, grid);
    shadows(world, grid);
    outlines(world, grid);
    images(world, grid);
    alpha(world, grid);
}

}  // namespace gallery
