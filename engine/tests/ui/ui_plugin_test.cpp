/*
 * The UI is driven here through the app: entities with Node, Text, UiImage or Button components
 * are spawned, app.update() runs the plugin, and results are read back from components and
 * resources. Input goes in the same way, by overwriting the window, scale and pointer resources
 * before an update. Fonts and images start as empty placeholders and are filled in later, which
 * must lead to a new measurement and paint. The last test leaves the app out and joins the text
 * bridge directly to layout and painting.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/text_bridge.hpp"
#include "engine/ui/ui_plugin.hpp"

namespace engine {
namespace {

Node sized(float w, float h) {
    Node n;
    n.width = px(w);
    n.height = px(h);
    return n;
}

struct UiApp : ::testing::Test {
    App app;
    // The plugin is added first, since nothing else here sets up the UiWindow resource that the
    // next line overwrites. Each test gets a fresh App, as gtest builds a new fixture every time.
    void SetUp() override {
        app.add_plugin(UiPlugin{});
        app.world().resource<UiWindow>() = UiWindow{{800.0f, 600.0f}, 1.0f};
    }
    World& world() { return app.world(); }
    // Replaces the whole pointer state, so flags left out go back to false. It takes effect at the
    // next app.update().
    void point(std::optional<glm::vec2> cursor, bool pressed = false, bool just_pressed = false) {
        world().resource<UiPointerInput>() = UiPointerInput{cursor, pressed, just_pressed};
    }
};

TEST_F(UiApp, LayoutFollowsTheHierarchyAndIsReadableNextFrame) {
    Node row = sized(200, 100);
    row.padding = UiRect::all(px(10));
    Entity root = world().spawn(row);
    Entity a = world().spawn(sized(50, 20));
    Entity b = world().spawn(sized(30, 20));
    world().add_child(root, a);
    world().add_child(root, b);
    app.update();
    ASSERT_NE(world().get<ComputedNode>(b), nullptr);
    // In the default row direction b starts after the left padding and a: 10 + 50 = 60. The root
    // stays 200 wide, so padding counts inside the given size.
    EXPECT_EQ(world().get<ComputedNode>(b)->position, glm::vec2(60, 10));
    EXPECT_EQ(world().get<ComputedNode>(root)->size, glm::vec2(200, 100));

    // A style change and a despawn are laid out again.
    world().get_mut<Node>(root)->flex_direction = FlexDirection::Column;
    world().despawn(a);
    app.update();
    EXPECT_EQ(world().get<ComputedNode>(b)->position, glm::vec2(10, 10));

    world().resource<UiScale>() = UiScale{2.0f};
    app.update();
    // Computed sizes are in physical pixels: 200 x 100 at scale 2 becomes 400 x 200. Multiplying
    // by the inverse factor, 0.5, leads back to logical units.
    EXPECT_EQ(world().get<ComputedNode>(root)->size, glm::vec2(400, 200));
    EXPECT_FLOAT_EQ(world().get<ComputedNode>(root)->inverse_scale_factor, 0.5f);
}

TEST_F(UiApp, ButtonsGetInteractionFromTheScriptedPointer) {
    // The panel covers 300 x 300 but is ignored by picking. The button fills only its top left 100
    // x 50, so (50, 25) hits the button and (200, 200) hits nothing that blocks.
    Entity panel = world().spawn(sized(300, 300), Pickable::ignore());
    Entity button = world().spawn(sized(100, 50), Button{});
    world().add_child(panel, button);
    app.update();  // Interaction::None arrives, the layout runs
    ASSERT_NE(world().get<Interaction>(button), nullptr);
    EXPECT_EQ(*world().get<Interaction>(button), Interaction::None);

    struct Step { std::optional<glm::vec2> cursor; bool pressed, just; Interaction want; bool blocks; };
    const Step steps[] = {
        {glm::vec2(50, 25), false, false, Interaction::Hovered, true},
        {glm::vec2(50, 25), true, true, Interaction::Pressed, true},
        {glm::vec2(50, 25), false, false, Interaction::Hovered, true},
        {glm::vec2(200, 200), false, false, Interaction::None, false},  // over the layout panel: the board is reachable
        {std::nullopt, false, false, Interaction::None, false},
    };
    int i = 0;
    for (const Step& step : steps) {
        point(step.cursor, step.pressed, step.just);
        app.update();
        EXPECT_EQ(*world().get<Interaction>(button), step.want) << "step " << i;
        EXPECT_EQ(world().resource<UiPointerHits>().blocks_lower, step.blocks) << "step " << i;
        ++i;
    }
}

TEST_F(UiApp, TextNodesAreMeasuredWithTheFontAndPainted) {
    std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Medium.ttf", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A missing file gives an empty vector rather than an error, so this stops the test when the
    // font is not installed at that path.
    ASSERT_FALSE(bytes.empty());
    // The asset server's placeholder first: no bytes yet.
    auto& sources = world().init_resource<Assets<FontSource>>();
    const Handle<FontSource> font = sources.add(FontSource{});
    Text label;
    label.text = "End turn";
    label.font = font;
    label.font_size = 22;
    Entity text = world().spawn(Node{}, label);
    // The same text and size without a font handle, as a reference: equal sizes mean the default
    // font was used, different widths mean the label's own font was.
    Entity fallback = world().spawn(Node{}, Text{.text = "End turn", .font_size = 22});
    app.update();
    const ComputedNode* computed = world().get<ComputedNode>(text);
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->size, world().get<ComputedNode>(fallback)->size) << "the default font draws until it loads";

    // Loaded: measured again with its own font, though the text did not change.
    world().resource<Assets<FontSource>>().get_mut(font)->bytes = std::as_bytes(std::span(bytes));
    app.update();
    computed = world().get<ComputedNode>(text);
    EXPECT_NE(computed->size.x, world().get<ComputedNode>(fallback)->size.x);
    EXPECT_GT(computed->size.x, 50.0f);
    EXPECT_GT(computed->size.y, 22.0f);
    const PaintList& paint = world().resource<UiPaintList>().list;
    ASSERT_EQ(paint.items.size(), 2u);
    EXPECT_EQ(paint.items[0].kind, PaintKind::Glyphs);
    EXPECT_EQ(paint.items[0].glyphs_count, 7u) << "the space draws nothing";
}

TEST_F(UiApp, FontAssetThatIsNotAFontDrawsWithTheDefaultFontOnce) {
    log::CaptureLogs logs;
    static const char junk[] = "not a font at all";
    auto& sources = world().init_resource<Assets<FontSource>>();
    const Handle<FontSource> font = sources.add(FontSource{std::as_bytes(std::span(junk))});
    Entity text = world().spawn(Node{}, Text{.text = "Bonjour", .font = font});
    Entity fallback = world().spawn(Node{}, Text{.text = "Bonjour"});
    app.update();
    // The second update would repeat the warning if the failed font were tried and reported again
    // each frame; the count below must stay at 1.
    app.update();
    EXPECT_EQ(world().get<ComputedNode>(text)->size, world().get<ComputedNode>(fallback)->size);
    EXPECT_EQ(logs.count(log::Level::Warn, "not a font"), 1u);
}

TEST_F(UiApp, ImageNodeTakesItsSizeFromTheLoadedImageAndIsDrawnOnlyThen) {
    auto& images = world().init_resource<Assets<Image>>();
    const Handle<Image> icon = images.add(Image{});  // a placeholder: no pixels
    Node node;
    node.height = px(20);
    Entity e = world().spawn(node, UiImage{.image = icon});
    app.update();
    // Each change to the image is followed by two updates, and only the state after the second is
    // checked. A placeholder must still paint nothing by then.
    app.update();
    EXPECT_TRUE(world().resource<UiPaintList>().list.items.empty());

    *world().resource<Assets<Image>>().get_mut(icon) = solid_image(32, 16, ImageFormat::Rgba8Srgb, 1, 2, 3, 255);
    app.update();
    app.update();
    // The image is 32 x 16, a ratio of 2, and the height is fixed at 20, so the width becomes 20 *
    // 2 = 40.
    EXPECT_EQ(world().get<ComputedNode>(e)->size, glm::vec2(40, 20)) << "the free axis follows the image's aspect";
    const PaintList& paint = world().resource<UiPaintList>().list;
    ASSERT_EQ(paint.items.size(), 1u);
    EXPECT_EQ(paint.items[0].kind, PaintKind::Image);
    EXPECT_EQ(paint.items[0].image, icon);

    // Once the renderer has it, the CPU pixels go; the image is still loaded and drawn.
    Image* uploaded = world().resource<Assets<Image>>().get_mut(icon);
    // Swapping with an empty vector frees the memory, which clear() need not do. The data is then
    // as empty as a placeholder's, so pixels_released is what tells an uploaded image from one
    // that has not loaded.
    std::vector<std::byte>().swap(uploaded->data);
    uploaded->pixels_released = true;
    app.update();
    app.update();
    EXPECT_EQ(world().get<ComputedNode>(e)->size, glm::vec2(40, 20));
    ASSERT_EQ(world().resource<UiPaintList>().list.items.size(), 1u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Text is measured unrounded and drawn in a rounded box: a line measured whole must be drawn whole.
TEST(UiTextPaint, AMeasuredLineIsNeverWrappedWhenDrawn) {
    TextEngine engine;
    // One bridge serves both sides: layout measures text through it and painting gets glyphs from
    // it, so both use the same fonts.
    UiTextBridge bridge(engine);
    const char* labels[] = {"End turn", "Surrender", "Equipments", "Add hero", "Parameters", "Résistance", "Esquive", "Blocage"};
    for (const char* label : labels) {
        for (float size : {14.0f, 16.5f, 17.0f, 22.0f}) {
            UiTree tree;
            Node style;
            // Side padding of 2 * 7.3 = 14.6 px puts the box edges at fractions of a pixel. If
            // rounding made the box even slightly narrower than the measured line, the last word
            // or letter could wrap.
            style.padding = UiRect::axes(px(7.3f), px(2));
            UiNodeId id = ui_add_node(tree, style);
            Text text;
            text.text = label;
            text.font_size = size;
            ui_set_text(tree, id, text);
            compute_layout(tree, {800, 600}, 1.0f, bridge);
            PaintList list = build_paint_list(tree, prepare_frame(tree), &bridge);
            ASSERT_EQ(list.items.size(), 1u);
            // Both start beyond any real position and in reverse, so the first glyph sets them
            // both.
            float top = 1e9f, bottom = -1e9f;
            for (uint32_t g = 0; g < list.items[0].glyphs_count; ++g) {
                const PaintGlyph& glyph = list.glyphs[list.items[0].glyphs_begin + g];
                top = std::min(top, glyph.position.y);
                bottom = std::max(bottom, glyph.position.y);
            }
            // Glyphs on one line have nearly the same y, while a wrapped line would sit about a
            // full line height lower. Half the font size separates the two cases.
            EXPECT_LT(bottom - top, size * 0.5f) << label << " at " << size << " px wrapped";
        }
    }
}

}  // namespace
}  // namespace engine
