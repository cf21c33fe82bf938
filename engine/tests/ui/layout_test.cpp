/*
 * Checks the flexbox layout against rectangles worked out by hand. Test trees are written as
 * nested sketches, turned into a real UI tree by build, laid out with the fixed-advance font, and
 * flattened by collect. Build and collect both walk parent first and children in order, so the
 * expected list follows the order in which a sketch is written. The later tests cover scaling,
 * scrollable content and the reuse of cached results, reading the computed nodes directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "fake_text.hpp"
#include "engine/ui/layout.hpp"

namespace engine {
namespace {

// A plain value describing a node and its subtree. It has no ids and no link to a parent; those
// come into being when it is built into a tree.
struct NodeSketch {
    Node style;
    std::vector<NodeSketch> children;
    std::optional<Text> text;
};

// The callback edits a default-constructed Node, so a case spells out only the properties that
// differ from the defaults.
NodeSketch node(std::function<void(Node&)> set, std::vector<NodeSketch> children = {}) {
    NodeSketch s;
    set(s.style);
    s.children = std::move(children);
    return s;
}

NodeSketch sized(float w, float h, std::function<void(Node&)> more = [](Node&) {}) {
    // The extra callback runs after the size is set and may therefore override it. Capturing by
    // reference works because node calls the lambda before this function returns.
    return node([&](Node& n) { n.width = px(w); n.height = px(h); more(n); });
}

NodeSketch text(std::string t, float size = 10, std::function<void(Node&)> set = [](Node&) {}) {
    NodeSketch s = node(set);
    Text content;
    content.text = std::move(t);
    content.font_size = size;
    s.text = content;
    return s;
}

// Attaches a node before building its children, and the children in order, so sibling order in the
// tree equals that in the sketch. Returns the id of the subtree's top node.
UiNodeId build(UiTree& tree, const NodeSketch& sketch, UiNodeId parent) {
    UiNodeId id = ui_add_node(tree, sketch.style);
    if (sketch.text) ui_set_text(tree, id, sketch.text);
    if (parent != kNoUiNode) ui_set_parent(tree, id, parent);
    for (const NodeSketch& child : sketch.children) build(tree, child, id);
    return id;
}

// Includes hidden nodes as well, so a display-none subtree still needs an entry for each of its
// nodes in the expected list; those come out as all zeros.
void collect(const UiTree& tree, UiNodeId id, std::vector<glm::vec4>& out) {
    const ComputedNode& c = tree.nodes[id].computed;
    out.emplace_back(c.position.x, c.position.y, c.size.x, c.size.y);
    for (UiNodeId child : tree.nodes[id].children) collect(tree, child, out);
}

// The list must hold one rectangle per node of the sketch. A missing or surplus one fails the
// comparison just as a wrong number does.
struct LayoutCase {
    const char* name;
    NodeSketch root;
    std::vector<glm::vec4> expected;  // x, y, w, h in window coordinates, pre-order from the root
};

// In a glm::vec4 the z and w members carry the width and the height here.
std::string show(const std::vector<glm::vec4>& rects) {
    std::string s;
    for (const auto& r : rects)
        s += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z) + "," + std::to_string(r.w) + ") ";
    return s;
}

auto row(float w, float h, std::function<void(Node&)> more = [](Node&) {}) {
    // Captures by value because the lambda is returned and outlives the parameters. It sets only
    // the size: the direction stays at the default unless the extra callback changes it, as the
    // column cases do.
    return [=](Node& n) { n.width = px(w); n.height = px(h); more(n); };
}

// Positions are rounded at the edges, not width by width. Two 50 px items growing 1:2 in 300 px
// share 200 px and end at 116.67 and 300, which gives widths of 117 and 183. Three equal growers
// in 100 px have edges at 33.33 and 66.67, rounded to 33 and 67, so the widths are 33, 34 and 33
// and still add up to 100.
std::vector<LayoutCase> cases() {
    // Shrinking weighs by base size: 100 and 50 px in a 100 px row are 50 px too wide and give up
    // 33.33 and 16.67, leaving 67 and 33 after rounding. In the text cases "aaa bbb ccc" takes 55
    // px on one line; at 40 px "aaa bbb" (35 px) fits and "ccc" wraps, so it is 20 px high. With
    // only 20 px left beside x = 780 each word gets its own line, 30 px in all.
    return {
        {"row of fixed children stacks left to right",
         node(row(300, 100), {sized(50, 20), sized(30, 20)}),
         {{0, 0, 300, 100}, {0, 0, 50, 20}, {50, 0, 30, 20}}},
        {"auto height stretches on the cross axis",
         node(row(300, 100), {node([](Node& n) { n.width = px(50); })}),
         {{0, 0, 300, 100}, {0, 0, 50, 100}}},
        {"grow shares the free space by factor and rounding leaves no gap",
         node(row(300, 100), {sized(50, 10, [](Node& n) { n.flex_grow = 1; }), sized(50, 10, [](Node& n) { n.flex_grow = 2; })}),
         {{0, 0, 300, 100}, {0, 0, 117, 10}, {117, 0, 183, 10}}},
        {"three equal growers in 100 px round on cumulative edges",
         node(row(100, 10), {node([](Node& n) { n.flex_grow = 1; }), node([](Node& n) { n.flex_grow = 1; }),
                             node([](Node& n) { n.flex_grow = 1; })}),
         {{0, 0, 100, 10}, {0, 0, 33, 10}, {33, 0, 34, 10}, {67, 0, 33, 10}}},
        {"shrink weighs by the base size",
         node(row(100, 10), {sized(100, 10), sized(50, 10)}),
         {{0, 0, 100, 10}, {0, 0, 67, 10}, {67, 0, 33, 10}}},
        {"shrink 0 keeps its size and the other item gives way",
         node(row(100, 10), {sized(80, 10, [](Node& n) { n.flex_shrink = 0; }), sized(80, 10)}),
         {{0, 0, 100, 10}, {0, 0, 80, 10}, {80, 0, 20, 10}}},
        {"flex basis 0 with grow splits the whole line evenly",
         node(row(200, 10), {node([](Node& n) { n.flex_basis = px(0); n.flex_grow = 1; n.min_width = px(0); }, {sized(150, 5, [](Node& n) { n.flex_shrink = 0; })}),
                             node([](Node& n) { n.flex_basis = px(0); n.flex_grow = 1; })}),
         {{0, 0, 200, 10}, {0, 0, 100, 10}, {0, 0, 150, 5}, {100, 0, 100, 10}}},
        {"max width stops a grower and the rest goes to its sibling",
         node(row(300, 10), {node([](Node& n) { n.flex_grow = 1; n.max_width = px(100); }), node([](Node& n) { n.flex_grow = 1; })}),
         {{0, 0, 300, 10}, {0, 0, 100, 10}, {100, 0, 200, 10}}},
        {"min width stops a shrinker",
         node(row(100, 10), {sized(100, 10, [](Node& n) { n.min_width = px(90); }), sized(100, 10)}),
         {{0, 0, 100, 10}, {0, 0, 90, 10}, {90, 0, 10, 10}}},
        {"column centred on both axes",
         node(row(200, 200, [](Node& n) {
                  // In a column justify_content works vertically and align_items horizontally.
                  // Both centre the box, at (200 - 50) / 2 = 75.
                  n.flex_direction = FlexDirection::Column;
                  n.justify_content = JustifyContent::Center;
                  n.align_items = AlignItems::Center;
              }),
              {sized(50, 50)}),
         {{0, 0, 200, 200}, {75, 75, 50, 50}}},
        {"space between puts the outer items on the edges",
         node(row(300, 10, [](Node& n) { n.justify_content = JustifyContent::SpaceBetween; }), {sized(50, 10), sized(50, 10), sized(50, 10)}),
         {{0, 0, 300, 10}, {0, 0, 50, 10}, {125, 0, 50, 10}, {250, 0, 50, 10}}},
        {"end and centre justification",
         node(row(300, 20, [](Node& n) { n.flex_direction = FlexDirection::Column; }),
              {node([](Node& n) { n.justify_content = JustifyContent::End; n.height = px(10); }, {sized(50, 10)}),
               node([](Node& n) { n.justify_content = JustifyContent::Center; n.height = px(10); }, {sized(50, 10)})}),
         {{0, 0, 300, 20}, {0, 0, 300, 10}, {250, 0, 50, 10}, {0, 10, 300, 10}, {125, 10, 50, 10}}},
        {"row reverse starts at the right edge",
         node(row(300, 10, [](Node& n) { n.flex_direction = FlexDirection::RowReverse; }), {sized(50, 10), sized(30, 10)}),
         {{0, 0, 300, 10}, {250, 0, 50, 10}, {220, 0, 30, 10}}},
        {"column reverse starts at the bottom and start justification stays at the top",
         node(row(100, 100, [](Node& n) { n.flex_direction = FlexDirection::Column; }),
              {node([](Node& n) { n.flex_direction = FlexDirection::ColumnReverse; n.height = px(50); }, {sized(10, 10), sized(10, 20)}),
               node([](Node& n) {
                   // Same reversed direction as the sibling above, which packs from the bottom by
                   // default: its first box sits at y = 40 and the second, 20 px high, at y = 20.
                   // Start ignores the reversal, so this box stays at its parent's top edge, y =
                   // 50.
                   n.flex_direction = FlexDirection::ColumnReverse;
                   n.height = px(50);
                   n.justify_content = JustifyContent::Start;
               }, {sized(10, 10)})}),
         {{0, 0, 100, 100}, {0, 0, 100, 50}, {0, 40, 10, 10}, {0, 20, 10, 20}, {0, 50, 100, 50}, {0, 50, 10, 10}}},
        {"wrap moves items that do not fit to the next line, with gaps",
         node(row(100, 50, [](Node& n) {
                  // Two items and a gap take 40 + 10 + 40 = 90 px of the 100. A third would need
                  // 140, so it moves to a second line at y = 10 + 5 = 15.
                  n.flex_wrap = FlexWrap::Wrap;
                  n.column_gap = px(10);
                  n.row_gap = px(5);
                  // Packs the lines at the top. The expected y of 15 holds only if the spare
                  // height is not handed out to the lines.
                  n.align_content = AlignContent::Start;
              }),
              {sized(40, 10), sized(40, 10), sized(40, 10)}),
         {{0, 0, 100, 50}, {0, 0, 40, 10}, {50, 0, 40, 10}, {0, 15, 40, 10}}},
        {"wrap reverse stacks lines from the bottom",
         node(row(100, 50, [](Node& n) { n.flex_wrap = FlexWrap::WrapReverse; n.align_content = AlignContent::FlexStart; }),
              {sized(60, 10), sized(60, 10)}),
         {{0, 0, 100, 50}, {0, 40, 60, 10}, {0, 30, 60, 10}}},
        {"align content centre packs the lines in the middle",
         node(row(100, 50, [](Node& n) { n.flex_wrap = FlexWrap::Wrap; n.align_content = AlignContent::Center; }),
              {sized(60, 10), sized(60, 10)}),
         {{0, 0, 100, 50}, {0, 15, 60, 10}, {0, 25, 60, 10}}},
        {"align self start and end in a column",
         node(row(100, 100, [](Node& n) { n.flex_direction = FlexDirection::Column; }),
              {sized(20, 10, [](Node& n) { n.align_self = AlignSelf::End; }), sized(20, 10, [](Node& n) { n.align_self = AlignSelf::Start; })}),
         {{0, 0, 100, 100}, {80, 0, 20, 10}, {0, 10, 20, 10}}},
        {"absolute with left and right stretches; right and bottom anchor",
         node(row(400, 300),
              {node([](Node& n) {
                   // With no width set, the two horizontal insets decide it: 400 - 10 - 10 = 380.
                   // The second node is anchored to the far corner at 400 - 40 = 360 and 300 - 40
                   // = 260. Neither takes room in the row, so the third child still starts at the
                   // origin.
                   n.position_type = PositionType::Absolute;
                   n.left = px(10); n.right = px(10); n.top = px(20); n.height = px(50);
               }),
               sized(40, 40, [](Node& n) { n.position_type = PositionType::Absolute; n.right = px(0); n.bottom = px(0); }),
               sized(40, 40)}),
         {{0, 0, 400, 300}, {10, 20, 380, 50}, {360, 260, 40, 40}, {0, 0, 40, 40}}},
        {"absolute percent insets and negative margins (timer badge)",
         node(row(200, 60),
              {sized(40, 40, [](Node& n) {
                  // The percentages refer to the 200 by 60 parent and the margins are added on
                  // top: x = 200 + 20 = 220 and y = 30 - 20 = 10. UiRect takes left, right, top,
                  // bottom.
                  n.position_type = PositionType::Absolute;
                  n.left = percent(100); n.top = percent(50);
                  n.margin = UiRect{px(20), px(20), px(-20), px(0)};
              })}),
         {{0, 0, 200, 60}, {220, 10, 40, 40}}},
        {"absolute anchored above a short parent keeps its content height",
         node(row(100, 45),
              {node([](Node& n) {
                   // A bottom inset equal to the parent's height puts the lower edge at y = 0. Two
                   // boxes of 35 px make the node 70 high, so it starts at y = -70. Being absolute
                   // it is not squeezed into the 45 px of its parent, and its children keep their
                   // full height. The right inset gives x = 100 - 80 = 20.
                   n.position_type = PositionType::Absolute;
                   n.right = px(0); n.bottom = px(45); n.flex_direction = FlexDirection::Column;
               }, {sized(80, 35), sized(80, 35)})}),
         {{0, 0, 100, 45}, {20, -70, 80, 70}, {20, -70, 80, 35}, {20, -35, 80, 35}}},
        {"absolute without insets keeps the static position of the parent's alignment",
         node(row(200, 100, [](Node& n) { n.justify_content = JustifyContent::Center; n.align_items = AlignItems::Center; }),
              {sized(20, 20, [](Node& n) { n.position_type = PositionType::Absolute; })}),
         {{0, 0, 200, 100}, {90, 40, 20, 20}}},
        {"percentages resolve against the parent's content box",
         node(row(400, 200, [](Node& n) { n.padding = UiRect::all(px(10)); }),
              {node([](Node& n) { n.width = percent(50); n.height = percent(25); })}),
         {{0, 0, 400, 200}, {10, 10, 190, 45}}},
        {"viewport units follow the window",
         node([](Node& n) { n.width = vw(50); n.height = vh(10); }),
         {{0, 0, 400, 60}}},
        {"auto margins absorb the free space before justification",
         node(row(300, 100, [](Node& n) { n.justify_content = JustifyContent::Center; }),
              {sized(50, 50, [](Node& n) { n.margin.left = auto_val(); }), }),
         {{0, 0, 300, 100}, {250, 0, 50, 50}}},
        {"margins auto on every side centre the item",
         node(row(300, 100), {sized(50, 50, [](Node& n) { n.margin = UiRect::all(auto_val()); })}),
         {{0, 0, 300, 100}, {125, 25, 50, 50}}},
        {"margin top auto pushes to the bottom of a column",
         node(row(100, 100, [](Node& n) { n.flex_direction = FlexDirection::Column; }),
              {sized(10, 10), sized(10, 10, [](Node& n) { n.margin.top = auto_val(); })}),
         {{0, 0, 100, 100}, {0, 0, 10, 10}, {0, 90, 10, 10}}},
        {"aspect ratio gives the width from the height, a max width wins over it",
         node(row(300, 100, [](Node& n) { n.align_items = AlignItems::Start; }),
              {node([](Node& n) { n.height = percent(100); n.aspect_ratio = 0.68f; }),
               node([](Node& n) { n.height = px(100); n.aspect_ratio = 0.68f; n.max_width = px(50); })}),
         {{0, 0, 300, 100}, {0, 0, 68, 100}, {68, 0, 50, 100}}},
        {"display none takes no space and hides its subtree",
         node(row(300, 10),
              {node([](Node& n) { n.display = Display::None; n.width = px(50); }, {sized(10, 10)}), sized(30, 10)}),
         {{0, 0, 300, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 30, 10}}},
        {"borders and padding offset the content; auto size fits it",
         node([](Node& n) { n.border = UiRect::all(px(2)); n.padding = UiRect{px(12), px(12), px(8), px(8)}; }, {sized(50, 20)}),
         {{0, 0, 78, 40}, {14, 10, 50, 20}}},
        {"relative insets shift a node without moving its siblings",
         node(row(300, 10), {sized(50, 10, [](Node& n) { n.left = px(5); n.top = px(-3); }), sized(50, 10)}),
         {{0, 0, 300, 10}, {5, -3, 50, 10}, {50, 0, 50, 10}}},
        {"text is one line at max content and wraps when shrunk",
         node(row(40, 100, [](Node& n) { n.align_items = AlignItems::Start; }), {text("aaa bbb ccc")}),
         {{0, 0, 40, 100}, {0, 0, 40, 20}}},
        {"text never shrinks below its longest word unless its min width is 0",
         node(row(10, 40, [](Node& n) { n.flex_direction = FlexDirection::Column; n.align_items = AlignItems::Start; }),
              {node([](Node& n) { n.flex_direction = FlexDirection::Row; n.width = px(10); },
                    {text("abcdef")}),
               node([](Node& n) { n.flex_direction = FlexDirection::Row; n.width = px(10); },
                    {text("abcdef", 10, [](Node& n) { n.min_width = px(0); })})}),
         {{0, 0, 10, 40}, {0, 0, 10, 10}, {0, 0, 30, 10}, {0, 10, 10, 10}, {0, 10, 10, 10}}},
        {"a column stretches wrapped text to its width and grows with the lines",
         node([](Node& n) { n.flex_direction = FlexDirection::Column; n.width = px(40); }, {text("aaa bbb ccc"), sized(10, 5)}),
         {{0, 0, 40, 25}, {0, 0, 40, 20}, {0, 20, 10, 5}}},
        {"a fit-content root wraps its text within the window",
         node([](Node& n) { n.position_type = PositionType::Absolute; n.left = px(780); }, {text("aaa bbb ccc")}),
         {{780, 0, 20, 30}, {780, 0, 20, 30}}},
    };
}

// Runs the table in an 800 by 600 window at scale 1, which the cases with viewport units or
// without a sized root depend on.
TEST(UiLayout, HandComputedRectangles) {
    for (const LayoutCase& c : cases()) {
        // A new tree and measurer per case, so that no cached result carries over from the one
        // before.
        UiTree tree;
        UiNodeId root = build(tree, c.root, kNoUiNode);
        test::FixedAdvanceMeasure measure;
        compute_layout(tree, {800, 600}, 1.0f, measure);
        std::vector<glm::vec4> got;
        collect(tree, root, got);
        // Exact float comparison works because layout results are rounded to whole pixels. EXPECT
        // rather than ASSERT lets the remaining cases run after a mismatch.
        EXPECT_EQ(got, c.expected) << c.name << "\n got " << show(got) << "\nwant " << show(c.expected);
    }
}

// The battle frame's header: absolute bar with left/right insets, two 35 % columns and a growing middle.
TEST(UiLayout, HeaderBarSplitsTheWindowWidth) {
    UiTree tree;
    // The bar has no height of its own and takes that of its tallest content, 30 px, to which the
    // middle column is then stretched.
    NodeSketch bar = node([](Node& n) { n.position_type = PositionType::Absolute; n.left = px(10); n.right = px(10); n.top = px(10); },
                    {node([](Node& n) { n.width = percent(35); n.flex_direction = FlexDirection::Column; }, {sized(100, 30)}),
                     node([](Node& n) { n.flex_grow = 1; n.justify_content = JustifyContent::Center; }, {sized(60, 20)}),
                     node([](Node& n) { n.width = percent(35); n.flex_direction = FlexDirection::Column; },
                          {sized(100, 30, [](Node& n) { n.align_self = AlignSelf::End; })})});
    UiNodeId root = build(tree, bar, kNoUiNode);
    test::FixedAdvanceMeasure measure;
    // A width of 1020 less the two insets of 10 leaves a round 1000 px for the bar.
    compute_layout(tree, {1020, 600}, 1.0f, measure);
    std::vector<glm::vec4> got;
    collect(tree, root, got);
    // The outer columns get 35 % of 1000 = 350 each and the middle grows into the remaining 300.
    // Its 60 px box is centred at 360 + 120 = 480, and the box aligned to the end of the right
    // column starts at 660 + 350 - 100 = 910.
    const std::vector<glm::vec4> want = {{10, 10, 1000, 30}, {10, 10, 350, 30}, {10, 10, 100, 30},
                                         {360, 10, 300, 30}, {480, 10, 60, 20}, {660, 10, 350, 30},
                                         {910, 10, 100, 30}};
    EXPECT_EQ(got, want) << show(got);
}

// Styles are given in logical pixels and results come out in physical ones; the inverse factor
// stored on the node converts back.
TEST(UiLayout, ScaleFactorGivesPhysicalPixelsAndTheInverse) {
    UiTree tree;
    UiNodeId root = build(tree, node(row(100, 50, [](Node& n) { n.padding = UiRect::all(px(1.5f)); }), {sized(10, 10)}), kNoUiNode);
    test::FixedAdvanceMeasure measure;
    // At scale 2 the 1.5 px padding becomes exactly 3. Scaling happens before rounding: 1.5
    // rounded first to 2 would put the child at 4.
    compute_layout(tree, {800, 600}, 2.0f, measure);
    const ComputedNode& r = tree.nodes[root].computed;
    const ComputedNode& c = tree.nodes[tree.nodes[root].children[0]].computed;
    EXPECT_EQ(r.size, glm::vec2(200, 100));
    EXPECT_FLOAT_EQ(r.inverse_scale_factor, 0.5f);
    EXPECT_EQ(c.location, glm::vec2(3, 3));
    EXPECT_EQ(c.size, glm::vec2(20, 20));
}

// A scrolling container keeps its own size while content_size reports how far the content reaches,
// and the difference is what can be scrolled.
TEST(UiLayout, ContentSizeMeasuresOverflowForScrolling) {
    UiTree tree;
    UiNodeId list = build(tree,
                          node(row(100, 50, [](Node& n) {
                                   // The children must not shrink. With the default factor they
                                   // would be squeezed into the 45 px above the padding and
                                   // nothing would overflow.
                                   n.flex_direction = FlexDirection::Column;
                                   n.overflow = Overflow::scroll_y();
                                   n.padding.bottom = px(5);
                               }),
                               {sized(100, 40, [](Node& n) { n.flex_shrink = 0; }), sized(100, 40, [](Node& n) { n.flex_shrink = 0; })}),
                          kNoUiNode);
    test::FixedAdvanceMeasure measure;
    compute_layout(tree, {800, 600}, 1.0f, measure);
    EXPECT_EQ(tree.nodes[list].computed.size, glm::vec2(100, 50));
    // The height is 40 + 40 plus the 5 px of bottom padding, so the last child can be scrolled
    // clear of the edge.
    EXPECT_EQ(tree.nodes[list].computed.content_size, glm::vec2(100, 85));
}

// Uses the number of measure calls to tell a reused layout from a recomputed one, then checks that
// a text change and a style change both get through the cache.
TEST(UiLayout, CachedLayoutIsReusedAndAChangeIsLaidOutAgain) {
    UiTree tree;
    UiNodeId root = build(tree, node(row(200, 100), {text("one two"), text("three")}), kNoUiNode);
    test::FixedAdvanceMeasure measure;
    compute_layout(tree, {800, 600}, 1.0f, measure);
    // How many calls a first layout takes is left open. It only has to be more than zero, or the
    // comparison below would prove nothing.
    const int first = measure.calls;
    EXPECT_GT(first, 0);
    compute_layout(tree, {800, 600}, 1.0f, measure);
    EXPECT_EQ(measure.calls, first) << "an unchanged tree must not be measured again";

    UiNodeId second = tree.nodes[root].children[1];
    // A copy, so the font size is kept and the change reaches the tree through ui_set_text.
    Text longer = *tree.nodes[second].data.text;
    longer.text = "three four";
    ui_set_text(tree, second, longer);
    compute_layout(tree, {800, 600}, 1.0f, measure);
    EXPECT_GT(measure.calls, first);
    // Ten characters at 5 px.
    EXPECT_EQ(tree.nodes[second].computed.size.x, 50);
    // Starts where "one two" ends, 7 * 5 = 35 px, so the untouched first text still has its proper
    // width.
    EXPECT_EQ(tree.nodes[second].computed.location.x, 35);

    Node style = tree.nodes[root].data.style;
    // Changes the parent alone. The children's texts and styles stay as they were, yet their
    // places and sizes have to be worked out anew.
    style.flex_direction = FlexDirection::Column;
    ui_set_style(tree, root, style);
    compute_layout(tree, {800, 600}, 1.0f, measure);
    // Now below the first text, which is one 10 px line high, and stretched across the full 200 px
    // instead of being 50 px wide.
    EXPECT_EQ(tree.nodes[second].computed.location, glm::vec2(0, 10));
    EXPECT_EQ(tree.nodes[second].computed.size, glm::vec2(200, 10));
}

}  // namespace
}  // namespace engine
