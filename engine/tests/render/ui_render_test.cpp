// The interface pass: interface entities laid out by the UI plugin, drawn over the (black) scene.
#include "render_fixture.hpp"

#include "engine/app/app.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/render_plugin.hpp"
#include "test_shaders.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"

#include <algorithm>
#include <array>
#include <optional>

using namespace engine;
using namespace render_test;

namespace {

const Rgba black{0, 0, 0, 255};
const Rgba red{255, 0, 0, 255};
const Rgba green{0, 255, 0, 255};
const Rgba blue{0, 0, 255, 255};
const Rgba white{255, 255, 255, 255};

// Absolute placement keeps siblings from pushing each other around, so a test can predict the
// covered pixels: placed(12, 12, 40, 40) covers pixels 12 to 51 on both axes at scale 1. For a
// child node, left and top count from its parent.
Node placed(float left, float top, float width, float height) {
    Node node;
    node.position_type = PositionType::Absolute;
    node.left = px(left);
    node.top = px(top);
    node.width = px(width);
    node.height = px(height);
    return node;
}

// Joins an App that lays out the interface with a Scene that the shared test renderer draws. The
// two have separate worlds of assets, so an image used by a node has to be in both stores.
struct UiScene {
    App app;
    Scene scene;

    UiScene() {
        app.add_plugin(UiPlugin{});
        // The plugin goes in first because this line assigns to a UiWindow resource that must
        // already exist. A 64 x 64 window at scale 1 makes layout coordinates equal to image
        // pixels.
        app.world().resource<UiWindow>() = UiWindow{{64.0f, 64.0f}, 1.0f};
    }
    World& world() { return app.world(); }
    // Lays out, hands the interface over as the render plugin does, and draws.
    RgbaImage draw_ui() {
        // The order matters: the extraction reads the paint list that this update produced, and
        // the draw reads the frame that the extraction filled. Component changes made between two
        // calls show up in the second image.
        app.update();
        ui_extract_for_render(world(), scene.frame);
        return draw(scene);
    }
};

TEST(UiRender, BorderedRoundedBoxHasBackgroundCornersFillAndPerSideBorders) {
    UiScene ui;
    Node node = placed(12, 12, 40, 40);
    node.border = UiRect::all(px(4));
    BorderColor sides;
    sides.left = Color::srgb(0, 1, 0);
    sides.top = Color::srgb(0, 0, 1);
    sides.right = Color::white();
    sides.bottom = Color::srgb(1, 1, 0);
    ui.world().spawn(node, BackgroundColor{Color::srgb(1, 0, 0)}, sides, BorderRadius::all(px(12)));
    const RgbaImage image = ui.draw_ui();

    // These pixels are inside the square but outside its rounding. The top left arc is centred on
    // (24, 24) with radius 12, and the centre of pixel (12, 12) is about 16.3 away from it.
    for (auto [x, y] : {std::pair{12u, 12u}, {51u, 12u}, {12u, 51u}, {51u, 51u}})
        EXPECT_TRUE(near(pixel(image, x, y), black)) << "corner " << x << "," << y << ": " << pixel(image, x, y);
    EXPECT_TRUE(near(pixel(image, 32, 32), red)) << pixel(image, 32, 32);
    // The 4 px border lies inside the node's 40 px, so the left side takes columns 12 to 15 and
    // the right side 48 to 51. The probes at 13 and 50 are each one pixel in from the outer edge.
    EXPECT_TRUE(near(pixel(image, 13, 32), green)) << pixel(image, 13, 32);
    EXPECT_TRUE(near(pixel(image, 32, 13), blue)) << pixel(image, 32, 13);
    EXPECT_TRUE(near(pixel(image, 50, 32), white)) << pixel(image, 50, 32);
    EXPECT_TRUE(near(pixel(image, 32, 50), {255, 255, 0, 255})) << pixel(image, 32, 50);
    EXPECT_TRUE(near(pixel(image, 11, 32), black)) << "nothing outside the box";
    // The curve itself is anti-aliased: some pixel on the diagonal is neither background nor border.
    bool soft = false;
    // The outer arc crosses the diagonal at 24 - 12 / sqrt(2), about 15.5, which is well within
    // the walked range of 12 to 19.
    for (std::uint32_t i = 12; i < 20; ++i) {
        const Rgba p = pixel(image, i, i);
        // A diagonal pixel can take its colour from the left border, the top border or the fill.
        // The strongest channel measures its coverage whichever of them it is.
        const int brightest = std::max({p[0], p[1], p[2]});
        soft |= brightest > 20 && brightest < 235;
    }
    EXPECT_TRUE(soft);
}

TEST(UiRender, GradientsRunFromTheirFirstStopToTheirLast) {
    struct Case {
        float angle;
        // Pixels near the two ends of the gradient line, both within the flat parts: at 90
        // degrees, pixel 1 is at 1.5 / 64 = 2 % and pixel 62 at 62.5 / 64 = 98 %.
        std::pair<std::uint32_t, std::uint32_t> first_end, last_end;
    };
    // 90 degrees points right; 0 points up, so its first stop is at the bottom. Stops at 10 % and 90 %: the
    // ends are flat.
    const Case cases[] = {{90.0f, {1, 32}, {62, 32}}, {0.0f, {32, 62}, {32, 1}}};
    for (const Case& c : cases) {
        UiScene ui;
        LinearGradient linear{c.angle, {{Color::srgb(1, 0, 0), percent(10)}, {Color::srgb(0, 0, 1), percent(90)}}};
        ui.world().spawn(placed(0, 0, 64, 64), Gradient{linear, std::nullopt});
        const RgbaImage image = ui.draw_ui();
        const Rgba first = pixel(image, c.first_end.first, c.first_end.second);
        const Rgba last = pixel(image, c.last_end.first, c.last_end.second);
        EXPECT_TRUE(near(first, red)) << c.angle << ": " << first;
        EXPECT_TRUE(near(last, blue)) << c.angle << ": " << last;
        const Rgba middle = pixel(image, 32, 32);
        // The centre is about halfway between the stops, so both colours have to be present. The
        // loose bound holds for a mix of encoded values (about 128 each) as well as one in linear
        // light (about 188 each).
        EXPECT_GT(middle[0], 60) << middle;
        EXPECT_GT(middle[2], 60) << middle;
    }
    // Radial: from the centre to the farthest corner (the last stop at 80 %).
    UiScene ui;
    // The farthest corner is 32 * sqrt(2), about 45.3 px, from the centre, so the ramp reaches
    // black at 80 % of that, about 36.2 px. Pixel (0, 0) is 44.5 px out and therefore fully black.
    RadialGradient radial{{0.5f, 0.5f}, {{Color::white(), percent(0)}, {Color::black(), percent(80)}}};
    ui.world().spawn(placed(0, 0, 64, 64), Gradient{std::nullopt, radial});
    const RgbaImage image = ui.draw_ui();
    // The tolerance is wider here because the pixel's centre is 0.7 px from the gradient's centre,
    // which is already 2 % down the ramp.
    EXPECT_TRUE(near(pixel(image, 32, 32), white, 12)) << pixel(image, 32, 32);
    EXPECT_TRUE(near(pixel(image, 0, 0), black)) << pixel(image, 0, 0);
    // Two points on the way out, 15.5 px and 27.5 px above the centre, or about 43 % and 76 %
    // along the ramp. This rules out a flat disc that has the right colours only at its ends.
    EXPECT_GT(luminance(pixel(image, 32, 16)), luminance(pixel(image, 32, 4)) + 20);
}

TEST(UiRender, ClippedChildDoesNotDrawOutsideItsClip) {
    UiScene ui;
    // The clip covers pixels 10 to 29. The child starts at the same corner but is 40 px wide and
    // high, so unclipped it would reach pixel 49.
    Node parent = placed(10, 10, 20, 20);
    parent.overflow = Overflow::clip();
    Entity clip = ui.world().spawn(parent);
    Entity child = ui.world().spawn(placed(0, 0, 40, 40), BackgroundColor{Color::srgb(0, 1, 0)});
    ui.world().add_child(clip, child);
    ui.world().spawn(placed(40, 40, 10, 10), BackgroundColor{Color::srgb(0, 0, 1)});  // unclipped, after it
    const RgbaImage image = ui.draw_ui();
    EXPECT_TRUE(near(pixel(image, 10, 10), green)) << pixel(image, 10, 10);
    EXPECT_TRUE(near(pixel(image, 29, 29), green)) << pixel(image, 29, 29);
    // The first three points lie within the child's full extent and are black only because of the
    // clip. The last is just left of both nodes.
    for (auto [x, y] : {std::pair{30u, 15u}, {15u, 30u}, {35u, 35u}, {9u, 15u}})
        EXPECT_TRUE(near(pixel(image, x, y), black)) << x << "," << y << ": " << pixel(image, x, y);
    EXPECT_TRUE(near(pixel(image, 45, 45), blue)) << "a later item outside the clip still draws";
}

// Bounds of the pixels brighter than the background.
struct Bounds {
    // Inclusive pixel bounds that start inside out: the first point added replaces all four
    // values, and if none is added x1 stays below x0, which is what empty() tests.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
};

// The threshold of 40 skips the faintest anti-aliased edge pixels, which would otherwise widen the
// bounds. With no pixel above it the result is empty.
Bounds lit_pixels(const RgbaImage& image) {
    Bounds b;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            if (luminance(pixel(image, x, y)) > 40) {
                b.x0 = std::min(b.x0, int(x)), b.y0 = std::min(b.y0, int(y));
                b.x1 = std::max(b.x1, int(x)), b.y1 = std::max(b.y1, int(y));
            }
    return b;
}

// Where the layout put the glyphs of the only text, in window pixels.
Bounds glyph_rects(World& world) {
    // This is the layout's own output, so it has to be read after draw_ui() has run the update for
    // the text being checked.
    const PaintList& paint = world.resource<UiPaintList>().list;
    Bounds b;
    for (const PaintItem& item : paint.items) {
        if (item.kind != PaintKind::Glyphs) continue;
        for (std::uint32_t i = 0; i < item.glyphs_count; ++i) {
            // The glyphs of all items share one array, and an item owns the run of glyphs_count
            // entries from glyphs_begin. Positions are relative to the item's offset, and its
            // transform is applied last.
            const PaintGlyph& g = paint.glyphs[item.glyphs_begin + i];
            const glm::vec2 lo = item.transform.apply(item.offset + g.position);
            const glm::vec2 hi = item.transform.apply(item.offset + g.position + g.size);
            b.x0 = std::min(b.x0, int(lo.x)), b.y0 = std::min(b.y0, int(lo.y));
            // The far edge of a glyph box is exclusive while Bounds is inclusive, hence the minus
            // one: a box from 10 to 18 covers pixels 10 to 17. That makes the result comparable
            // with lit_pixels().
            b.x1 = std::max(b.x1, int(hi.x) - 1), b.y1 = std::max(b.y1, int(hi.y) - 1);
        }
    }
    return b;
}

TEST(UiRender, TextPixelsAppearWhereTheLayoutPutTheGlyphs) {
    UiScene ui;
    Entity text = ui.world().spawn(placed(6, 20, 50, 24), Text{.text = "Hi", .font_size = 18});
    // Two frames with different glyphs: the second goes up as the atlas' changed part only.
    for (const char* shown : {"Hi", "Lo"}) {
        // The same entity is changed in place, so the second pass goes through change handling in
        // layout and atlas rather than through a fresh text.
        ui.world().get_mut<Text>(text)->text = shown;
        const RgbaImage image = ui.draw_ui();
        const Bounds lit = lit_pixels(image), glyphs = glyph_rects(ui.world());
        ASSERT_FALSE(glyphs.empty()) << shown;
        ASSERT_FALSE(lit.empty()) << shown << ": no text drawn";
        // No ink may lie outside the glyph boxes, on any of the four sides.
        EXPECT_GE(lit.x0, glyphs.x0) << shown;
        EXPECT_GE(lit.y0, glyphs.y0) << shown;
        EXPECT_LE(lit.x1, glyphs.x1) << shown;
        EXPECT_LE(lit.y1, glyphs.y1) << shown;
        // And they fill it: the ink reaches (nearly) every side of the glyph boxes.
        EXPECT_LE(lit.x0 - glyphs.x0 + glyphs.x1 - lit.x1, 6) << shown;
        // The node's own left and top, 6 and 20, are checked as plain numbers too. Glyph boxes and
        // ink that were both shifted the same way would pass the comparisons above.
        EXPECT_GE(lit.x0, 6) << shown;
        EXPECT_GE(lit.y0, 20) << shown;
    }
}

TEST(UiRender, ImageNodeShowsItsImageTinted) {
    UiScene ui;
    Image checker;
    checker.width = checker.height = 2;
    // RGBA texels in row order: red and green on top, blue and white below.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    for (std::uint8_t v : texels) checker.data.push_back(std::byte{v});
    // Nearest filtering keeps each texel a flat 16 x 16 px block in a 32 px node, so each probe
    // reads a pure colour.
    checker.sampler.mag_filter = checker.sampler.min_filter = FilterMode::Nearest;
    const Handle<Image> handle = ui.scene.images.add(checker);
    // The UI plugin reads sizes from the app's store; the renderer draws from the scene's.
    auto& app_images = ui.world().init_resource<Assets<Image>>();
    // One handle has to name the image in both stores. Both are expected to give the same handle
    // for their first image, and if they did not, the node would refer to the wrong entry in one
    // of them.
    ASSERT_EQ(app_images.add(checker), handle);
    ui.world().spawn(placed(0, 0, 32, 32), UiImage{.image = handle});
    ui.world().spawn(placed(32, 32, 32, 32), UiImage{.image = handle, .tint = Color::srgb(1, 0, 0)});
    const RgbaImage image = ui.draw_ui();
    EXPECT_TRUE(near(pixel(image, 8, 8), red)) << pixel(image, 8, 8);
    EXPECT_TRUE(near(pixel(image, 24, 8), green)) << pixel(image, 24, 8);
    EXPECT_TRUE(near(pixel(image, 8, 24), blue)) << pixel(image, 8, 24);
    EXPECT_TRUE(near(pixel(image, 24, 24), white)) << pixel(image, 24, 24);
    // The tinted node starts at (32, 32), so this is its local pixel (24, 24), the white texel.
    // The tint multiplies per channel: white keeps only its red, while blue, which has no red,
    // becomes black.
    EXPECT_TRUE(near(pixel(image, 56, 56), red)) << "white times a red tint: " << pixel(image, 56, 56);
    EXPECT_TRUE(near(pixel(image, 40, 56), black)) << "blue times a red tint: " << pixel(image, 40, 56);
}

TEST(UiRender, LaterItemsCoverEarlierOnesAndZIndexReorders) {
    struct Case {
        std::optional<int> first_z;
        Rgba overlap;
    };
    // The boxes overlap on pixels 20 to 39. Without a z-index the later sibling wins there; a
    // z-index of 1 lifts the first above the second, which has none.
    const Case cases[] = {{std::nullopt, blue}, {1, red}};
    for (const Case& c : cases) {
        UiScene ui;
        Entity root = ui.world().spawn(placed(0, 0, 64, 64));
        Entity first = ui.world().spawn(placed(10, 10, 30, 30), BackgroundColor{Color::srgb(1, 0, 0)});
        Entity second = ui.world().spawn(placed(20, 20, 30, 30), BackgroundColor{Color::srgb(0, 0, 1)});
        if (c.first_z) ui.world().insert(first, ZIndex{*c.first_z});
        // Both boxes hang under one root so that their order as siblings is what decides, first by
        // z-index and then by the order in which they were added.
        ui.world().add_child(root, first);
        ui.world().add_child(root, second);
        const RgbaImage image = ui.draw_ui();
        EXPECT_TRUE(near(pixel(image, 30, 30), c.overlap)) << pixel(image, 30, 30);
        EXPECT_TRUE(near(pixel(image, 12, 12), red));
        EXPECT_TRUE(near(pixel(image, 48, 48), blue));
    }
}

TEST(UiRender, TranslucentColoursBlendInLinearLight) {
    UiScene ui;
    ui.world().spawn(placed(0, 0, 64, 64), BackgroundColor{Color::white()});
    // Covers the left half only, leaving plain white on the right for comparison. Blending the
    // encoded bytes instead would give about 128, far outside the tolerance of 2.
    ui.world().spawn(placed(0, 0, 32, 64), BackgroundColor{Color::srgb(0, 0, 0, 0.5f)});
    const RgbaImage image = ui.draw_ui();
    // Half black over white is linear 0.5, sRGB 188.
    EXPECT_TRUE(near(pixel(image, 10, 10), {188, 188, 188, 255}, 2)) << pixel(image, 10, 10);
    EXPECT_TRUE(near(pixel(image, 50, 10), white));
}

TEST(UiRender, ShadowsAndOutlinesDrawAroundTheBox) {
    UiScene ui;
    ShadowStyle shadow;
    shadow.x_offset = px(6);
    shadow.y_offset = px(6);
    shadow.blur_radius = px(4);
    shadow.color = Color::srgb(0, 1, 0);
    // The box ends at x = 28 and the 6 px offset moves the shadow's edge to 34. Pixel 31 is thus
    // well inside the shadow and nearly solid green, while 36 is past the edge and gets only the
    // blurred tail.
    ui.world().spawn(placed(8, 8, 20, 20), BackgroundColor{Color::srgb(1, 0, 0)}, BoxShadow{{shadow}});
    // The box starts at x = 40, so the 2 px gap takes columns 38 and 39 and the 3 px ring 35 to
    // 37. The probes at 39, 36 and 34 hit the gap, the ring and the outside.
    ui.world().spawn(placed(40, 40, 10, 10), BackgroundColor{Color::srgb(1, 0, 0)},
                     Outline{px(3), px(2), Color::srgb(0, 0, 1)});
    const RgbaImage image = ui.draw_ui();
    EXPECT_TRUE(near(pixel(image, 18, 18), red)) << "the box covers its shadow";
    EXPECT_TRUE(near(pixel(image, 31, 20), green, 20)) << pixel(image, 31, 20);
    EXPECT_TRUE(near(pixel(image, 4, 4), black)) << "the shadow is offset";
    EXPECT_GT(pixel(image, 36, 20)[1], 0) << "and blurred beyond its edge";
    EXPECT_LT(pixel(image, 36, 20)[1], pixel(image, 31, 20)[1]);
    // Outline: a 3 px ring, 2 px away from the box.
    EXPECT_TRUE(near(pixel(image, 39, 45), black)) << "the offset stays clear" << pixel(image, 39, 45);
    EXPECT_TRUE(near(pixel(image, 36, 45), blue)) << pixel(image, 36, 45);
    EXPECT_TRUE(near(pixel(image, 34, 45), black)) << pixel(image, 34, 45);
}

TEST(UiRender, AScreenOfHundredsOfItemsIsAHandfulOfDrawCalls) {
    UiScene ui;
    Entity root = ui.world().spawn(placed(0, 0, 64, 64));
    // Sixteen columns, 4 px apart, and nineteen rows, 3 px apart, end at y = 56, clear of the text
    // at 60. The colour changes from item to item, as it is instance data and must not split a
    // draw.
    for (int i = 0; i < 300; ++i) {
        Entity e = ui.world().spawn(placed(float(i % 16) * 4, float(i / 16) * 3, 3, 2),
                                    BackgroundColor{Color::srgb(float(i % 3) / 2, 0.5f, 1)},
                                    BorderRadius::all(px(1)));
        ui.world().add_child(root, e);
    }
    ui.world().spawn(placed(0, 60, 64, 4), Text{.text = "Turn 12", .font_size = 10});
    // The image is not needed, only the counters that this frame leaves in the renderer.
    ui.draw_ui();
    // The rectangles cover enough of the window for a pipeline of their own; the text goes in another draw.
    EXPECT_LE(renderer().stats().ui_draw_calls, 2u);
}

// A glyph quad straight from the draw list: `texels` of the atlas drawn over the window rectangle `box`.
UiInstance glyph(glm::vec4 box, glm::vec4 texels) {
    // The quad is exactly the glyph's box, with no margin around it. The uv rectangle is in atlas
    // texels, not fractions, so it names the same texels after the atlas has grown.
    UiInstance u;
    u.box = u.quad = box;
    u.uv = texels;
    u.color = {1, 1, 1, 1};
    u.info.x = static_cast<std::uint32_t>(UiShape::Glyph);
    return u;
}

TEST(UiRender, GlyphAtlasGoesUpWholeWhenNewOrGrownAndOnlyItsChangedPartOtherwise) {
    Scene scene;
    std::vector<std::uint8_t> atlas(8 * 8, 0);
    // Draws the same two quads with the atlas in its current state. The pointer is taken anew on
    // each call because assign() below may move the storage. The dirty rectangle is left, top,
    // right, bottom, with the last two exclusive.
    auto show = [&](std::uint32_t size, std::uint32_t generation, std::array<std::uint32_t, 4> dirty) {
        UiAtlasView& view = scene.frame.ui.atlas;
        view = {size, size, generation, atlas.data(), dirty[0], dirty[1], dirty[2], dirty[3]};
        return draw(scene, 16, 16);
    };
    const glm::vec4 everywhere{-1e30f, -1e30f, 1e30f, 1e30f};
    // Left half of the window samples texels (0..4, 0..4), right half texels (4..8, 0..4).
    push_ui_instance(scene.frame.ui, glyph({0, 0, 8, 8}, {0, 0, 4, 4}), everywhere);
    push_ui_instance(scene.frame.ui, glyph({8, 0, 16, 8}, {4, 0, 8, 4}), everywhere);
    std::fill(atlas.begin(), atlas.begin() + 4, 255);  // rows 0..3, left block
    // Row 0 was filled above; this does rows 1 to 3, stepping by the atlas width of 8.
    for (int y = 1; y < 4; ++y) std::fill(atlas.begin() + y * 8, atlas.begin() + y * 8 + 4, 255);

    // The dirty rectangle stops at x = 4, yet the right half samples texels beyond it. They must
    // read as the zeros in the atlas, which takes a whole upload for a new atlas.
    RgbaImage image = show(8, 0, {0, 0, 4, 4});
    EXPECT_EQ(renderer().stats().ui_atlas_uploads, 1u);
    EXPECT_TRUE(near(pixel(image, 4, 4), white)) << pixel(image, 4, 4);
    EXPECT_TRUE(near(pixel(image, 12, 4), black)) << pixel(image, 12, 4);

    // Size and generation are the same and the dirty rectangle is empty, so there is no reason to
    // upload.
    image = show(8, 0, {0, 0, 0, 0});
    EXPECT_EQ(renderer().stats().ui_atlas_uploads, 0u) << "nothing changed";

    // The right block is filled; only its rectangle is said to have changed (one bound past the atlas).
    for (int y = 0; y < 4; ++y) std::fill(atlas.begin() + y * 8 + 4, atlas.begin() + y * 8 + 8, 255);
    // The right bound of 9 exceeds the width of 8, and the changed texels must still arrive in a
    // single upload.
    image = show(8, 0, {4, 0, 9, 4});
    EXPECT_EQ(renderer().stats().ui_atlas_uploads, 1u);
    EXPECT_TRUE(near(pixel(image, 12, 4), white)) << pixel(image, 12, 4);
    EXPECT_TRUE(near(pixel(image, 4, 4), white)) << "the rest is kept";

    // Grown to 16 x 16 (a new generation): everything goes up again, at the new size.
    atlas.assign(16 * 16, 0);
    // Rows are now 16 texels apart. Only texels 4 to 7 are lit, so the left half has to turn from
    // white to black, which texels kept from the smaller atlas would not do.
    for (int y = 0; y < 4; ++y) std::fill(atlas.begin() + y * 16 + 4, atlas.begin() + y * 16 + 8, 255);
    image = show(16, 1, {0, 0, 16, 16});
    EXPECT_EQ(renderer().stats().ui_atlas_uploads, 1u);
    EXPECT_TRUE(near(pixel(image, 4, 4), black)) << pixel(image, 4, 4);
    EXPECT_TRUE(near(pixel(image, 12, 4), white)) << pixel(image, 12, 4);
}

TEST(UiRender, RenderPluginDrawsTheInterfaceOverTheScene) {
    App app;
    add_headless_rendering(app, 32, 32);
    app.add_plugin(UiPlugin{});
    World& world = app.world();
    // The interface window has to match the 32 x 32 target set up above, so that the 16 px wide
    // node covers exactly its left half.
    world.resource<UiWindow>() = UiWindow{{32.0f, 32.0f}, 1.0f};
    world.insert_resource(ClearColor{Color::srgb(0, 0, 1)});
    world.spawn(placed(0, 0, 16, 32), BackgroundColor{Color::srgb(1, 0, 0)});
    app.update();
    app.update();  // the layout of a frame is drawn in the next one at the latest
    const auto& context = world.resource<RenderContext>();
    // A fatal check, since the next line dereferences the renderer.
    ASSERT_TRUE(context.renderer);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(pixel(*image, 4, 16), red)) << pixel(*image, 4, 16);
    // The right half has no interface on it and must show the clear colour, so the pass keeps what
    // was drawn before it.
    EXPECT_TRUE(near(pixel(*image, 28, 16), blue)) << pixel(*image, 28, 16);
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
}

}  // namespace

namespace {

// The test changes only params.w, which acts as the alpha. It takes effect because the descriptor
// asks for alpha blending.
struct UiProbeMaterial {
    glm::vec4 params{0.0f, 0.0f, 0.0f, 1.0f};
    static MaterialTypeDesc descriptor() {
        return {.name = "UiProbeMaterial", .kind = MaterialKind::Interface, .blend = MaterialBlend::Alpha};
    }
    static constexpr const char* fragment_shader = "shaders/test/ui_probe.spv";
};

// The byte an sRGB target stores for a linear shader output: 0.5 becomes 188. The clamp keeps
// values outside 0 to 1 from wrapping past a byte.
int srgb8(float linear) { return int(std::lround(linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f)); }

TEST(UiRender, MaterialNodeDrawsItsShaderOverItsRectangleUnderItsChildren) {
    for (float scale : {1.0f, 2.0f}) {
        UiScene ui;
        // Logical size times scale is 64 in both rounds. With every node size divided by the scale
        // too, the same physical pixels can be probed in each.
        ui.world().resource<UiWindow>() = UiWindow{{64.0f / scale, 64.0f / scale}, scale};
        ui.app.add_plugin(MaterialPlugin<UiProbeMaterial>{});
        auto& shaders = ui.world().init_resource<Assets<ShaderSource>>();
        set_material_shader<UiProbeMaterial>(ui.world(), shaders.add(ShaderSource{test_shader("ui_probe")}));
        // UiScene has no render plugin to pass the material type on, so it is done by hand, after
        // the shader is set and before the first draw.
        sync_custom_materials(ui.world(), renderer());
        auto& materials = ui.world().resource<Assets<UiProbeMaterial>>();
        const auto handle = materials.add(UiProbeMaterial{});
        // A 64 x 32 px band at the top, and a white child square inside it.
        const Entity band = ui.world().spawn(placed(0, 0, 64 / scale, 32 / scale), UiMaterialNode::of(handle));
        ui.world().spawn(placed(48 / scale, 16 / scale, 8 / scale, 8 / scale), BackgroundColor{Color::white()},
                         Parent{band});
        RgbaImage image = ui.draw_ui();
        const float blue = 0.64f / scale;  // the logical width over 100
        // The shader's red and green grow across and down the node, sampled at pixel centres:
        // pixel 2 of 64 gives 2.5 / 64. Blue is the only channel that depends on the scale, 0.64
        // at 1 and 0.32 at 2.
        EXPECT_TRUE(near(pixel(image, 2, 2), {srgb8(2.5f / 64), srgb8(2.5f / 32), srgb8(blue), 255}, 2))
            << scale << pixel(image, 2, 2);
        EXPECT_TRUE(near(pixel(image, 40, 29), {srgb8(40.5f / 64), srgb8(29.5f / 32), srgb8(blue), 255}, 2))
            << scale << pixel(image, 40, 29);
        EXPECT_TRUE(near(pixel(image, 52, 20), white)) << "the child is drawn over the material";
        EXPECT_TRUE(near(pixel(image, 32, 48), black)) << "nothing outside the node";
        // Straight alpha from the value, written the next frame.
        materials.get_mut(handle)->params.w = 0.5f;
        // The changed value has to reach the renderer through the normal extraction, without a
        // second sync_custom_materials().
        image = ui.draw_ui();
        // Half alpha over black halves each linear value before encoding, so the factor 0.5 stands
        // inside srgb8() and not outside it.
        EXPECT_TRUE(near(pixel(image, 40, 29), {srgb8(0.5f * 40.5f / 64), srgb8(0.5f * 29.5f / 32), srgb8(0.5f * blue), 255}, 2))
            << scale << pixel(image, 40, 29);
        EXPECT_EQ(renderer().validation_messages(), 0u);
    }
}

// The layering of the menus and its fallbacks: a 3D scene at order -1 with a half-transparent quad over its
// blue clear on the left half, a 2D camera at order 0 (or none), and a green interface box at the bottom
// right.
TEST(UiRender, InterfaceGoesOnTheDefaultInterfaceCameraAndA2dCameraDrawsNoMeshes) {
    // Which camera, if either, carries IsDefaultUiCamera.
    enum class Mark { None, TwoD, ThreeD };
    struct Case {
        const char* name;
        std::optional<ClearColorConfig> two_d;  // the 2D camera's clear, when there is one
        Mark mark;
        // Expected colours at (16, 32) on the quad, (48, 8) on empty scene and (48, 48) in the
        // interface box.
        Rgba quad, background, box;
    };
    // Half red over blue in linear light is (0.5, 0, 0.5), and 0.5 encodes to 188. The grey is the
    // app's clear colour, 0.5 in sRGB, so 128.
    const Rgba grey{128, 128, 128, 255}, blended_once{188, 0, 188, 255};
    const Case cases[] = {
        // Drawn twice the quad would be (225, 0, 137); a clearing 2D camera would wipe the scene.
        {"menu screen: non-clearing marked 2D camera", ClearColorConfig::none(), Mark::TwoD, blended_once, blue, green},
        {"battle: no 2D camera, no marker", std::nullopt, Mark::None, blended_once, blue, green},
        // The app's colour exactly: a 2D camera's clear is not tonemapped.
        {"loading screen: clearing 2D camera, no marker", ClearColorConfig{}, Mark::None, grey, grey, green},
        {"marker under a later clearing camera", ClearColorConfig{}, Mark::ThreeD, grey, grey, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        add_headless_rendering(app, 64, 64);
        app.add_plugin(UiPlugin{});
        World& world = app.world();
        world.resource<UiWindow>() = UiWindow{{64.0f, 64.0f}, 1.0f};
        world.insert_resource(ClearColor{Color::srgb(0.5f, 0.5f, 0.5f)});
        StandardMaterial half_red;
        half_red.base_color = Color::linear(1, 0, 0, 0.5f);
        half_red.unlit = true;
        half_red.alpha_mode = AlphaMode::Blend;
        world.spawn(Mesh3d{world.resource<Assets<Mesh>>().add(rectangle_mesh(1, 2))},
                    MeshMaterial3d{world.resource<Assets<StandardMaterial>>().add(half_red)},
                    Transform::from_xyz(-1, 0, 0));
        Camera scene_camera;
        // Puts this camera before the 2D one at order 0, so a clear by the 2D camera comes after
        // the scene and covers it.
        scene_camera.order = -1;
        scene_camera.clear_color = ClearColorConfig::custom(Color::srgb(0, 0, 1));
        OrthographicProjection ortho;
        // Four units over 64 px make 16 px per unit, so the quad's centre at x = -1 lands on
        // column 32 - 16 = 16, where it is probed.
        ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);
        scene_camera.projection = ortho;
        // Without tonemapping the blue clear and the blended quad keep values that can be worked
        // out exactly.
        const Entity three_d = world.spawn(scene_camera, Camera3d{}, Tonemapping::None,
                                           Transform::from_xyz(0, 0, 5).looking_at({0, 0, 0}));
        // In this case the interface is drawn with the 3D camera and then wiped by the 2D camera's
        // clear, which is why the box is expected to be grey. With no marker, the box survives
        // that same clear.
        if (c.mark == Mark::ThreeD) world.insert(three_d, IsDefaultUiCamera{});
        if (c.two_d) {
            const Entity two_d = world.spawn(camera_2d(Camera{.clear_color = *c.two_d}));
            if (c.mark == Mark::TwoD) world.insert(two_d, IsDefaultUiCamera{});
        }
        world.spawn(placed(40, 40, 16, 16), BackgroundColor{Color::srgb(0, 1, 0)});
        app.update();
        app.update();
        auto& context = world.resource<RenderContext>();
        ASSERT_TRUE(context.renderer);
        auto image = context.renderer->read_back();
        ASSERT_TRUE(image) << image.error();
        EXPECT_TRUE(near(pixel(*image, 16, 32), c.quad)) << pixel(*image, 16, 32);
        EXPECT_TRUE(near(pixel(*image, 48, 8), c.background)) << pixel(*image, 48, 8);
        EXPECT_TRUE(near(pixel(*image, 48, 48), c.box)) << pixel(*image, 48, 48);
        // This holds even where a later clear hides the quad, because it was still drawn once. The
        // interface box does not add to this counter.
        EXPECT_EQ(context.renderer->stats().draw_calls, 1u) << "the scene is drawn by the 3D camera only";
        EXPECT_EQ(context.renderer->validation_messages(), 0u);
    }
}

}  // namespace
