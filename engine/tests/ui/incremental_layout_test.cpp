// Incremental layout against a fresh one: after every change the kept tree must hold exactly what a tree built
// from scratch with the same inputs computes, node by node.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fake_text.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/paint.hpp"

namespace engine {
namespace {

// Forwards to the fixed-advance font and remembers which strings were measured.
class RecordingMeasure final : public TextMeasure {
public:
    // Must be the same font that the fresh tree is measured with, or the two layouts could differ
    // without any fault in the caching.
    test::FixedAdvanceMeasure inner;
    // A multiset, because one string may be measured several times in a single layout under
    // different widths.
    std::multiset<std::string> measured;
    glm::vec2 measure(const Text& text, float size, AvailableSpace width) override {
        measured.insert(text.text);
        return inner.measure(text, size, width);
    }
};

Text label(std::string s, float size = 10) {
    Text t;
    t.text = std::move(s);
    t.font_size = size;
    return t;
}

// Creates the node with its finished style, then gives it text, then attaches it. With kNoUiNode
// as the parent it is left unattached, which is how the sample's root is made.
UiNodeId add(UiTree& tree, UiNodeId parent, std::function<void(Node&)> set, std::optional<Text> text = std::nullopt) {
    Node n;
    set(n);
    UiNodeId id = ui_add_node(tree, n);
    if (text) ui_set_text(tree, id, text);
    if (parent != kNoUiNode) ui_set_parent(tree, id, parent);
    return id;
}

// The ids index into tree.nodes. Cells are stored row by row, five to a row, so cells[7] sits in
// rows[1] as its third cell and cells[16] starts out in rows[3].
struct Sample {
    UiTree tree;
    UiNodeId root, side, panel, absolute;
    std::vector<UiNodeId> rows, cells;
};

// A window-filling column: a side bar, a panel of wrapping rows of labels, and an absolutely placed badge.
Sample build_sample() {
    Sample s;
    UiTree& t = s.tree;
    s.root = add(t, kNoUiNode, [](Node& n) {
        n.width = percent(100);
        n.height = percent(100);
        n.padding = UiRect::all(percent(1));
    });
    s.side = add(t, s.root, [](Node& n) { n.width = px(120); n.flex_direction = FlexDirection::Column; });
    add(t, s.side, [](Node&) {}, label("side bar"));
    // Grows into the width the side bar leaves, so the space its rows have for wrapping depends on
    // the window and on the side bar.
    s.panel = add(t, s.root, [](Node& n) {
        n.flex_grow = 1;
        n.flex_direction = FlexDirection::Column;
        n.row_gap = px(3);
        n.padding = UiRect::all(px(4));
    });
    for (int r = 0; r < 4; ++r) {
        UiNodeId row = add(t, s.panel, [](Node& n) {
            n.flex_wrap = FlexWrap::Wrap;
            n.column_gap = px(5);
            n.justify_content = JustifyContent::SpaceBetween;
        });
        s.rows.push_back(row);
        // Cells in odd columns grow and the others do not, so a changed text also alters how its
        // neighbours share the free space. The labels count by tens: cells[7] reads "cell 12".
        for (int c = 0; c < 5; ++c)
            s.cells.push_back(add(t, row, [c](Node& n) { n.padding = UiRect::axes(px(3), px(1)); n.flex_grow = c % 2 ? 1.0f : 0.0f; },
                                  label("cell " + std::to_string(r * 10 + c))));
    }
    // Anchored by its right and top insets and sized in percent, so it reacts to the window size
    // but not to the rows.
    s.absolute = add(t, s.root, [](Node& n) {
        n.position_type = PositionType::Absolute;
        n.right = px(10);
        n.top = px(7);
        n.width = percent(10);
    }, label("badge"));
    return s;
}

// Copies only inputs (style, text, image), never computed results, so the copy starts with nothing
// cached. A node is attached before its children are visited, and these are taken in their stored
// order, which keeps siblings in sequence. Hidden subtrees are copied as well.
void copy_into(const UiTree& from, UiNodeId id, UiTree& to, UiNodeId parent, std::unordered_map<UiNodeId, UiNodeId>& map) {
    const UiTreeNode& n = from.nodes[id];
    UiNodeId copy = ui_add_node(to, n.data.style);
    ui_set_text(to, copy, n.data.text);
    ui_set_image(to, copy, n.data.image);
    if (parent != kNoUiNode) ui_set_parent(to, copy, parent);
    map[id] = copy;
    for (UiNodeId child : n.children) copy_into(from, child, to, copy, map);
}

// Lays out a tree rebuilt from the kept tree's inputs and compares every node reachable from the roots.
void expect_same_as_fresh(const UiTree& kept, glm::vec2 viewport, float scale, const std::string& step) {
    UiTree fresh;
    // Maps kept ids to fresh ones. They drift apart once nodes have been removed or moved in the
    // kept tree.
    std::unordered_map<UiNodeId, UiNodeId> map;
    std::vector<UiNodeId> roots;
    for (UiNodeId root : kept.roots) {
        copy_into(kept, root, fresh, kNoUiNode, map);
        roots.push_back(map[root]);
    }
    // Sets the roots explicitly so that their order matches the kept tree, which has two of them
    // for part of the test.
    ui_set_roots(fresh, roots);
    test::FixedAdvanceMeasure measure;
    compute_layout(fresh, viewport, scale, measure);
    // Without this an empty tree would pass, as the loop below would compare nothing.
    ASSERT_FALSE(map.empty()) << step;
    // Nodes that were removed are not reachable from a root and so are not in the map; hidden ones
    // are, and must match too.
    for (const auto& [id, copy] : map) {
        const ComputedNode& a = kept.nodes[id].computed;
        const ComputedNode& b = fresh.nodes[copy].computed;
        EXPECT_EQ(a, b) << step << ": node " << id << " at (" << a.position.x << "," << a.position.y << ") size ("
                        << a.size.x << "," << a.size.y << "), fresh (" << b.position.x << "," << b.position.y << ") size ("
                        << b.size.x << "," << b.size.y << ")";
    }
}

// The change gets the viewport and the scale by reference, so a step can alter them for itself and
// for the steps after it.
struct Step {
    const char* name;
    std::function<void(Sample&, glm::vec2&, float&)> change;
};

// Keeps one tree through the whole list of changes and compares it with a rebuilt one after each,
// so a stale cached result shows up at the step that left it behind.
TEST(UiIncrementalLayout, EveryChangeEndsWhereAFreshLayoutDoes) {
    Sample s = build_sample();
    glm::vec2 viewport{640, 360};
    float scale = 1.0f;
    // The steps build on one another and their order matters: a row is hidden, changed while
    // hidden and then shown, and the panel becomes a root before that root is hidden.
    const std::vector<Step> steps = {
        {"first layout", [](Sample&, glm::vec2&, float&) {}},
        {"nothing changed", [](Sample&, glm::vec2&, float&) {}},
        {"a deep text grows and wraps its row",
         [](Sample& s, glm::vec2&, float&) { ui_set_text(s.tree, s.cells[7], label("a much longer label that wraps around")); }},
        {"the same text again", [](Sample& s, glm::vec2&, float&) {
             // Sets content equal to what is already there; whether or not the tree treats this as
             // a change, the result has to stay the same.
             ui_set_text(s.tree, s.cells[7], label("a much longer label that wraps around"));
         }},
        {"a deep text shrinks", [](Sample& s, glm::vec2&, float&) { ui_set_text(s.tree, s.cells[7], label("x")); }},
        {"a row turns into a column", [](Sample& s, glm::vec2&, float&) {
             // Works on a copy of the style and hands it back through ui_set_style, instead of
             // writing into the tree behind the layout's back.
             Node n = s.tree.nodes[s.rows[1]].data.style;
             n.flex_direction = FlexDirection::Column;
             ui_set_style(s.tree, s.rows[1], n);
         }},
        {"a row is hidden", [](Sample& s, glm::vec2&, float&) {
             Node n = s.tree.nodes[s.rows[2]].data.style;
             n.display = Display::None;
             ui_set_style(s.tree, s.rows[2], n);
         }},
        {"a cell of the hidden row changes", [](Sample& s, glm::vec2&, float&) { ui_set_text(s.tree, s.cells[11], label("hid")); }},
        {"the row is shown again", [](Sample& s, glm::vec2&, float&) {
             // While the row was hidden cells[11], which belongs to it, got a new text. Sizes kept
             // from before the hiding would be wrong now.
             Node n = s.tree.nodes[s.rows[2]].data.style;
             n.display = Display::Flex;
             ui_set_style(s.tree, s.rows[2], n);
         }},
        {"a cell moves to another row", [](Sample& s, glm::vec2&, float&) { ui_set_parent(s.tree, s.cells[0], s.rows[3]); }},
        {"a cell is removed", [](Sample& s, glm::vec2&, float&) { ui_remove_node(s.tree, s.cells[16]); }},
        {"a cell is added", [](Sample& s, glm::vec2&, float&) {
             // Reuses the slot of the cell removed one step earlier. From here on cells[16] is a
             // child of rows[0], no longer of rows[3].
             s.cells[16] = add(s.tree, s.rows[0], [](Node& n) { n.width = px(40); }, label("new"));
         }},
        {"the side bar gets an image and loses its label's text", [](Sample& s, glm::vec2&, float&) {
             UiImage image;
             // Gives the side bar a natural size of its own, while its only child stops having
             // one.
             image.image_size = glm::vec2(30, 60);
             ui_set_image(s.tree, s.side, image);
             ui_set_text(s.tree, s.tree.nodes[s.side].children[0], std::nullopt);
         }},
        {"the badge moves", [](Sample& s, glm::vec2&, float&) {
             Node n = s.tree.nodes[s.absolute].data.style;
             n.top = px(40);
             ui_set_style(s.tree, s.absolute, n);
         }},
        {"a panel becomes a second root", [](Sample& s, glm::vec2&, float&) { ui_set_parent(s.tree, s.panel, kNoUiNode); }},
        {"the second root is hidden", [](Sample& s, glm::vec2&, float&) {
             Node n = s.tree.nodes[s.panel].data.style;
             n.display = Display::None;
             ui_set_style(s.tree, s.panel, n);
         }},
        {"a cell is added under the hidden root", [](Sample& s, glm::vec2&, float&) {
             // rows[3] lies under the hidden panel, so this node is first laid out in a visible
             // tree at the next step.
             add(s.tree, s.rows[3], [](Node& n) { n.width = px(25); }, label("late"));
         }},
        {"the second root is shown again", [](Sample& s, glm::vec2&, float&) {
             Node n = s.tree.nodes[s.panel].data.style;
             n.display = Display::Flex;
             ui_set_style(s.tree, s.panel, n);
         }},
        {"the window is resized", [](Sample&, glm::vec2& v, float&) { v = {1000, 500}; }},
        {"the scale changes", [](Sample&, glm::vec2&, float& f) { f = 1.5f; }},
        {"the root's percentage padding changes", [](Sample& s, glm::vec2&, float&) {
             // Percentage padding on the root shifts and narrows everything in flow below it,
             // though none of those nodes changed.
             Node n = s.tree.nodes[s.root].data.style;
             n.padding = UiRect::all(percent(3));
             ui_set_style(s.tree, s.root, n);
         }},
        {"the panel goes back under the root, in front", [](Sample& s, glm::vec2&, float&) {
             // A copy of the child list with the panel put first. Passing it to ui_set_children
             // both reorders the side bar and takes the panel back from being a root.
             std::vector<UiNodeId> kids = s.tree.nodes[s.root].children;
             kids.insert(kids.begin(), s.panel);
             ui_set_children(s.tree, s.root, kids);
         }},
    };
    // Shared by all steps because the interface asks for a measurer; what it recorded is not
    // looked at in this test.
    RecordingMeasure measure;
    for (const Step& step : steps) {
        step.change(s, viewport, scale);
        compute_layout(s.tree, viewport, scale, measure);
        expect_same_as_fresh(s.tree, viewport, scale, step.name);
    }
}

// Looks at how much work is done as well as at the result: an unchanged tree measures nothing, and
// a changed text is measured without touching the badge.
TEST(UiIncrementalLayout, ADeepTextChangeIsLaidOutAgainAndMovesWhatFollows) {
    Sample s = build_sample();
    RecordingMeasure measure;
    compute_layout(s.tree, {640, 360}, 1.0f, measure);
    // These are copies, since the next layout overwrites the computed values in the tree.
    const ComputedNode row_before = s.tree.nodes[s.rows[1]].computed;
    const ComputedNode next_row_before = s.tree.nodes[s.rows[2]].computed;
    const ComputedNode untouched_before = s.tree.nodes[s.cells[17]].computed;

    // Drops the strings of the first layout, so what is found afterwards comes from the second one
    // alone.
    measure.measured.clear();
    compute_layout(s.tree, {640, 360}, 1.0f, measure);
    EXPECT_TRUE(measure.measured.empty()) << "nothing changed, nothing is measured";

    const std::string long_text(110, 'w');
    // Words of 50 and 60 characters make 111 with the space, or 555 px on one line. With 6 px of
    // padding, four other cells of 41 px and four gaps of 5 px the row would need 745 px, more
    // than the whole window, so it has to wrap.
    ui_set_text(s.tree, s.cells[7], label(long_text.substr(0, 50) + " " + long_text.substr(50)));
    compute_layout(s.tree, {640, 360}, 1.0f, measure);
    EXPECT_FALSE(measure.measured.empty());
    EXPECT_FALSE(measure.measured.contains("badge")) << "an absolute sibling with a fixed width stands";
    EXPECT_GT(s.tree.nodes[s.rows[1]].computed.size.y, row_before.size.y) << "the row wraps and grows";
    EXPECT_GT(s.tree.nodes[s.rows[2]].computed.position.y, next_row_before.position.y) << "the next row moves down";
    // cells[17] is in rows[3], two rows below the change, so the shift has to travel past the row
    // directly beneath.
    const ComputedNode& untouched = s.tree.nodes[s.cells[17]].computed;
    EXPECT_GT(untouched.position.y, untouched_before.position.y) << "a cell below moves with its row";
    expect_same_as_fresh(s.tree, {640, 360}, 1.0f, "after the change");
}

// The hit test reads the kept results: after a move it finds the node where it now is.
TEST(UiIncrementalLayout, HitTestFollowsAnIncrementalMove) {
    Sample s = build_sample();
    RecordingMeasure measure;
    compute_layout(s.tree, {640, 360}, 1.0f, measure);
    Node n = s.tree.nodes[s.absolute].data.style;
    n.top = px(200);
    ui_set_style(s.tree, s.absolute, n);
    compute_layout(s.tree, {640, 360}, 1.0f, measure);
    const ComputedNode& badge = s.tree.nodes[s.absolute].computed;
    ASSERT_EQ(badge.position.y, 200);
    // Prepared after the second layout, so that it is built from the moved badge.
    UiFrame frame = prepare_frame(s.tree);
    // The centre of the badge keeps the point clear of its edges.
    const glm::vec2 inside = badge.position + badge.size * 0.5f;
    const std::vector<UiNodeId> hits = ui_hit_test(s.tree, frame, inside);
    ASSERT_FALSE(hits.empty());
    // The root covers this point too, yet the badge has to come first.
    EXPECT_EQ(hits.front(), s.absolute);
    // At y = 8 the point lies in the badge's former place, which began at 7 and was one 10 px line
    // high.
    for (UiNodeId id : ui_hit_test(s.tree, frame, {inside.x, 8.0f})) EXPECT_NE(id, s.absolute) << "not where it was";
}

}  // namespace
}  // namespace engine
