/*
 * Hand-built UI trees go through layout and prepare_frame, and the resulting UiFrame then feeds
 * painting, hit testing or pointer interaction. The tree is the shared state: tests write node
 * fields through ui_data, and later stages read them along with the frame's draw order, window
 * transforms and clips. Layout has to run before the frame is prepared, and both come before
 * painting or picking. Draw order runs from back to front, while hit lists run from the topmost
 * node down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_text.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/paint.hpp"

namespace engine {
namespace {

struct Scene {
    UiTree tree;
    test::FixedAdvanceMeasure measure;

    // Absolute position and a fixed size make siblings overlap at the given coordinates instead of
    // flowing, with x and y counted from the parent. Passing kNoUiNode leaves the node a root.
    UiNodeId add(UiNodeId parent, float x, float y, float w, float h) {
        Node n;
        n.position_type = PositionType::Absolute;
        n.left = px(x);
        n.top = px(y);
        n.width = px(w);
        n.height = px(h);
        UiNodeId id = ui_add_node(tree, n);
        if (parent != kNoUiNode) ui_set_parent(tree, id, parent);
        return id;
    }
    UiFrame frame() {
        // At scale 1 a px value equals one physical pixel, so expected numbers follow directly
        // from the node values. Layout must come first because prepare_frame works from its
        // results.
        compute_layout(tree, {800, 600}, 1.0f, measure);
        return prepare_frame(tree);
    }
};

TEST(UiPaint, DrawOrderFollowsGlobalZThenTreeThenLocalZ) {
    Scene s;
    UiNodeId a = s.add(kNoUiNode, 0, 0, 100, 100);
    UiNodeId a1 = s.add(a, 0, 0, 10, 10);
    UiNodeId a2 = s.add(a, 0, 0, 10, 10);
    ui_data(s.tree, a1).z_index = {5};  // local z lifts a1 above its later sibling only
    UiNodeId b = s.add(kNoUiNode, 0, 0, 100, 100);
    UiNodeId popup = s.add(b, 0, 0, 10, 10);
    ui_data(s.tree, popup).global_z_index = GlobalZIndex{100};
    UiNodeId b1 = s.add(b, 0, 0, 10, 10);
    UiNodeId back = s.add(kNoUiNode, 0, 0, 800, 600);
    ui_data(s.tree, back).global_z_index = GlobalZIndex{-100};
    UiNodeId hidden = s.add(b, 0, 0, 10, 10);
    ui_data(s.tree, hidden).style.display = Display::None;
    // The tests follow a write to style with ui_mark_dirty, because style feeds the layout; z,
    // colours, visibility, scroll and transforms are written without it.
    ui_mark_dirty(s.tree, hidden);

    UiFrame f = s.frame();
    // Global z sorts first: back at -100, then a and b with their children, then popup at 100,
    // even after its later sibling b1. Inside a, the local z of 5 puts a1 after a2. The
    // Display::None node gets no place at all.
    EXPECT_EQ(f.order, (std::vector<UiNodeId>{back, a, a2, a1, b, b1, popup}));
    EXPECT_LT(s.tree.nodes[a1].computed.stack_index, s.tree.nodes[popup].computed.stack_index);
}

TEST(UiPaint, ItemsOfANodeComeShadowFirstOutlineLastWithPillRadii) {
    Scene s;
    UiNodeId root = s.add(kNoUiNode, 10, 20, 40, 20);
    UiNodeData& d = ui_data(s.tree, root);
    d.style.border = UiRect::all(px(2));
    ui_mark_dirty(s.tree, root);
    d.background.color = Color::srgb(0.2f, 0.05f, 0.06f, 0.92f);
    d.border_color = BorderColor::all(Color::white());
    d.border_radius = BorderRadius::max();
    d.box_shadow.shadows.push_back({px(0), px(4), px(0), px(8), Color::srgb(0, 0, 0, 0.5f)});
    d.outline = Outline{px(3), px(1), Color::srgb(1, 0, 0, 1.3f)};

    // Background and border share one Rect, so four visual parts give three items. The null takes
    // the place of the text bridge, which a tree without text does not need.
    PaintList list = build_paint_list(s.tree, s.frame(), nullptr);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[0].kind, PaintKind::BoxShadow);
    EXPECT_EQ(list.items[0].offset, glm::vec2(0, 4));
    EXPECT_EQ(list.items[0].blur, 8.0f);
    EXPECT_EQ(list.items[1].kind, PaintKind::Rect);
    EXPECT_EQ(list.items[1].border.left, 2.0f);
    EXPECT_EQ(list.items[1].radii, (CornerRadii{10, 10, 10, 10})) << "radii clamp to half the smaller side";
    EXPECT_EQ(list.items[1].transform.apply({0, 0}), glm::vec2(10, 20));
    EXPECT_EQ(list.items[2].kind, PaintKind::Outline);
    EXPECT_EQ(list.items[2].color.a, 1.0f) << "outline alpha above 1 is clamped";
}

TEST(UiPaint, AnImageFillsTheContentBoxInsideItsBorder) {
    Scene s;
    UiNodeId framed = s.add(kNoUiNode, 10, 20, 40, 30);
    UiNodeData& d = ui_data(s.tree, framed);
    d.style.border = UiRect::all(px(3));
    d.style.padding = UiRect::all(px(2));
    d.border_color = BorderColor::all(Color::white());
    d.border_radius = BorderRadius::all(px(8));
    ui_mark_dirty(s.tree, framed);
    ui_set_image(s.tree, framed, UiImage{Handle<Image>{0, 0}, Color::white(), glm::vec2(16, 16)});

    PaintList list = build_paint_list(s.tree, s.frame(), nullptr);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].kind, PaintKind::Rect);
    const PaintItem& image = list.items[1];
    ASSERT_EQ(image.kind, PaintKind::Image);
    // Border 3 and padding 2 take 5 px from each side: the origin moves from (10, 20) to (15, 25),
    // the size shrinks from 40 x 30 to 30 x 20, and the radius drops from 8 to 3.
    EXPECT_EQ(image.transform.apply({0, 0}), glm::vec2(15, 25));
    EXPECT_EQ(image.size, glm::vec2(30, 20));
    EXPECT_EQ(image.radii, (CornerRadii{3, 3, 3, 3})) << "the inner corner follows the outer one";
}

TEST(UiPaint, HiddenNodesKeepTheirSpaceAndAVisibleChildStillDraws) {
    Scene s;
    UiNodeId root = s.add(kNoUiNode, 0, 0, 100, 100);
    ui_data(s.tree, root).background.color = Color::white();
    // Hidden passes down to a child with the default visibility, but a child set to Visible
    // overrides it. All three nodes have a background, so only visibility can drop one from the
    // list.
    ui_data(s.tree, root).visibility = NodeVisibility::Hidden;
    UiNodeId inherits = s.add(root, 0, 0, 10, 10);
    ui_data(s.tree, inherits).background.color = Color::white();
    UiNodeId shown = s.add(root, 0, 0, 10, 10);
    ui_data(s.tree, shown).background.color = Color::white();
    ui_data(s.tree, shown).visibility = NodeVisibility::Visible;

    UiFrame f = s.frame();
    PaintList list = build_paint_list(s.tree, f, nullptr);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].node, shown);
    EXPECT_EQ(ui_hit_test(s.tree, f, {5, 5}), std::vector<UiNodeId>{shown});
}

TEST(UiPaint, GradientStopsSpreadEvenlyAndNeverGoBackwards) {
    Scene s;
    UiNodeId root = s.add(kNoUiNode, 0, 0, 100, 100);
    LinearGradient g;
    g.angle_degrees = 90;
    // Without a position the first stop goes to 0 and the last to 1. The second lands halfway
    // between 0 and 0.4, at 0.2. The fourth asks for 0.2 after a stop at 0.4, so it is raised to
    // 0.4.
    g.stops = {{Color::white(), auto_val()}, {Color::black(), auto_val()}, {Color::white(), percent(40)},
               {Color::black(), percent(20)}, {Color::white(), auto_val()}};
    ui_data(s.tree, root).gradient.linear = g;
    PaintList list = build_paint_list(s.tree, s.frame(), nullptr);
    ASSERT_EQ(list.items.size(), 1u);
    ASSERT_EQ(list.items[0].stops_count, 5u);
    const float want[5] = {0.0f, 0.2f, 0.4f, 0.4f, 1.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(list.stops[static_cast<size_t>(i)].position, want[i], 1e-5f) << i;
}

TEST(UiHitTest, ScrollShiftsContentAndTheClipCutsIt) {
    Scene s;
    UiNodeId list = s.add(kNoUiNode, 0, 0, 100, 100);
    ui_data(s.tree, list).style.overflow = Overflow::scroll_y();
    ui_mark_dirty(s.tree, list);
    UiNodeId row = s.add(list, 0, 0, 100, 300);
    ui_data(s.tree, list).scroll.offset_y = 50;

    UiFrame f = s.frame();
    // Scrolling by 50 moves the 300 px row to y -50..250 in the window, while the list's clip
    // stays at 0..100. At y = 10 both nodes are hit, the child first; at y = 150 the row's box is
    // still there but the clip rejects the point.
    EXPECT_EQ(f.nodes[row].to_window.apply({0, 0}), glm::vec2(0, -50));
    EXPECT_EQ(ui_hit_test(s.tree, f, {50, 10}), (std::vector<UiNodeId>{row, list}));
    EXPECT_TRUE(ui_hit_test(s.tree, f, {50, 150}).empty()) << "the row goes on below the list but is clipped";
    EXPECT_EQ(f.nodes[row].clip.max.y, 100.0f);
    EXPECT_GT(f.nodes[row].clip.max.x, 1e6f) << "horizontal overflow stays visible";
}

TEST(UiHitTest, RenderTransformsMoveTheHitAreaButNotTheLayout) {
    Scene s;
    UiNodeId grown = s.add(kNoUiNode, 40, 40, 20, 20);
    // Transforms act about the node's centre: scaling 40..60 by 2 around 50 gives 30..70, so 32 is
    // inside and 28 is outside.
    ui_data(s.tree, grown).transform.scale = {2, 2};
    UiNodeId turned = s.add(kNoUiNode, 200, 200, 40, 10);
    // The centre is (220, 205), so after the quarter turn the box covers x 215..225 and y
    // 185..225. The point (220, 222) is inside only after the turn, (205, 205) only before it.
    ui_data(s.tree, turned).transform.rotation_radians = 3.14159265f / 2;
    UiNodeId disc = s.add(kNoUiNode, 400, 400, 40, 40);
    ui_data(s.tree, disc).border_radius = BorderRadius::max();

    UiFrame f = s.frame();
    EXPECT_EQ(s.tree.nodes[grown].computed.position, glm::vec2(40, 40));
    EXPECT_EQ(ui_hit_test(s.tree, f, {32, 32}), std::vector<UiNodeId>{grown});
    EXPECT_TRUE(ui_hit_test(s.tree, f, {28, 50}).empty());
    EXPECT_EQ(ui_hit_test(s.tree, f, {220, 222}), std::vector<UiNodeId>{turned}) << "upright after a quarter turn";
    EXPECT_TRUE(ui_hit_test(s.tree, f, {205, 205}).empty());
    // This point is about 25.5 px from the centre (420, 420), beyond the radius of 20, though
    // still inside the square box.
    EXPECT_TRUE(ui_hit_test(s.tree, f, {402, 402}).empty()) << "a disc's corner is not part of it";
    EXPECT_EQ(ui_hit_test(s.tree, f, {420, 420}), std::vector<UiNodeId>{disc});
}

struct Step {
    std::optional<glm::vec2> cursor;
    bool pressed;
    // True only on the update where the button goes down, while pressed stays true as long as it
    // is held. Only this edge starts a press.
    bool just_pressed;
    Interaction top;
    Interaction under;
};

TEST(UiInteraction, ScriptedCursorPressHoldLeaveAndRelease) {
    Scene s;
    UiNodeId under = s.add(kNoUiNode, 0, 0, 200, 200);
    // The field is optional: giving it a value makes the node take part in hovering and pressing,
    // and by default block the nodes below it.
    ui_data(s.tree, under).interaction = Interaction::None;
    UiNodeId top = s.add(kNoUiNode, 50, 50, 50, 50);
    ui_data(s.tree, top).interaction = Interaction::None;
    UiFrame f = s.frame();
    // This must outlive each update. Holding on the node and coming back to it with the button
    // down give identical input, yet the first stays Pressed and the second is only Hovered, so
    // the difference has to be remembered.
    UiInteractionMemory memory;
    const glm::vec2 on_top{60, 60}, on_under{150, 150};
    const Step steps[] = {
        {std::nullopt, false, false, Interaction::None, Interaction::None},
        {on_under, false, false, Interaction::None, Interaction::Hovered},
        {on_top, false, false, Interaction::Hovered, Interaction::None},  // a button blocks what lies below
        {on_top, true, true, Interaction::Pressed, Interaction::None},
        {on_top, true, false, Interaction::Pressed, Interaction::None},   // held
        {on_under, true, false, Interaction::None, Interaction::Hovered}, // leaving drops the press
        {on_top, true, false, Interaction::Hovered, Interaction::None},   // coming back does not press again
        {on_top, false, false, Interaction::Hovered, Interaction::None},
        {on_top, true, true, Interaction::Pressed, Interaction::None},
        {on_top, false, false, Interaction::Hovered, Interaction::None},  // release over the node
        {std::nullopt, false, false, Interaction::None, Interaction::None},
    };
    int i = 0;
    for (const Step& step : steps) {
        update_interactions(s.tree, f, UiPointer{step.cursor, step.pressed, step.just_pressed}, memory);
        EXPECT_EQ(*ui_data(s.tree, top).interaction, step.top) << "step " << i;
        EXPECT_EQ(*ui_data(s.tree, under).interaction, step.under) << "step " << i;
        ++i;
    }
}

TEST(UiInteraction, FocusPolicyAndPickingFlags) {
    Scene s;
    UiNodeId button = s.add(kNoUiNode, 0, 0, 100, 100);
    ui_data(s.tree, button).interaction = Interaction::None;
    UiNodeId label = s.add(button, 0, 0, 100, 100);  // no interaction: passes by default
    UiNodeId tooltip = s.add(kNoUiNode, 0, 0, 100, 100);
    ui_data(s.tree, tooltip).interaction = Interaction::None;
    ui_data(s.tree, tooltip).focus_policy = FocusPolicy::Pass;
    UiFrame f = s.frame();
    UiInteractionMemory memory;

    UiPointerResult r = update_interactions(s.tree, f, UiPointer{glm::vec2(10, 10), false, false}, memory);
    EXPECT_EQ(*ui_data(s.tree, tooltip).interaction, Interaction::Hovered);
    EXPECT_EQ(*ui_data(s.tree, button).interaction, Interaction::Hovered) << "pass lets the button below be hovered";
    EXPECT_EQ(r.hits, (std::vector<UiNodeId>{tooltip, label, button}));
    EXPECT_TRUE(r.blocks_lower);

    // The same frame is used throughout: changes to focus policy and pickable take effect at the
    // next update without a new layout.
    ui_data(s.tree, tooltip).focus_policy = FocusPolicy::Block;
    update_interactions(s.tree, f, UiPointer{glm::vec2(10, 10), false, false}, memory);
    EXPECT_EQ(*ui_data(s.tree, button).interaction, Interaction::None);

    // Layout nodes of the battle let the board through; only the button hides it.
    for (UiNodeId id : {tooltip, label}) ui_data(s.tree, id).pickable = Pickable::ignore();
    // The tooltip still has the Block policy, but a node ignored by picking neither hovers nor
    // blocks, so the button underneath is reached.
    r = update_interactions(s.tree, f, UiPointer{glm::vec2(10, 10), false, false}, memory);
    EXPECT_TRUE(r.blocks_lower);
    EXPECT_EQ(r.hovered, std::vector<UiNodeId>{button});
    ui_data(s.tree, button).pickable = Pickable::ignore();
    r = update_interactions(s.tree, f, UiPointer{glm::vec2(10, 10), false, false}, memory);
    EXPECT_FALSE(r.blocks_lower);
    r = update_interactions(s.tree, f, UiPointer{glm::vec2(500, 500), false, false}, memory);
    EXPECT_FALSE(r.blocks_lower);
    EXPECT_TRUE(r.hits.empty());
}

}  // namespace
}  // namespace engine
