// Layout of about a thousand nested interface nodes: a screen of ten panels, each with ten rows of ten
// labelled cells, measured with a fixed-advance font so only the layout is timed.
#include <benchmark/benchmark.h>

#include "engine/ui/layout.hpp"
#include "engine/ui/paint.hpp"
#include "engine/ui/text_bridge.hpp"

namespace engine {
namespace {

class FixedAdvance final : public TextMeasure {
public:
    glm::vec2 measure(const Text& text, float size, AvailableSpace width) override {
        const float one_line = static_cast<float>(text.text.size()) * size * 0.5f;
        if (width.kind == SpaceKind::Definite && width.value < one_line && width.value > 0.0f)
            return {width.value, size * std::ceil(one_line / width.value)};
        return {one_line, size};
    }
};

UiTree build_tree(std::vector<UiNodeId>& leaves) {
    UiTree tree;
    Node root_style;
    root_style.width = percent(100);
    root_style.height = percent(100);
    root_style.flex_direction = FlexDirection::Column;
    UiNodeId root = ui_add_node(tree, root_style);
    for (int p = 0; p < 10; ++p) {
        Node panel;
        panel.flex_direction = FlexDirection::Column;
        panel.padding = UiRect::all(px(4));
        panel.row_gap = px(2);
        panel.flex_grow = 1;
        UiNodeId panel_id = ui_add_node(tree, panel);
        ui_set_parent(tree, panel_id, root);
        for (int r = 0; r < 10; ++r) {
            Node row;
            row.flex_wrap = FlexWrap::Wrap;
            row.column_gap = px(6);
            row.justify_content = JustifyContent::SpaceBetween;
            UiNodeId row_id = ui_add_node(tree, row);
            ui_set_parent(tree, row_id, panel_id);
            for (int c = 0; c < 9; ++c) {
                Node cell;
                cell.padding = UiRect::axes(px(8), px(3));
                cell.flex_grow = c % 3 == 0 ? 1.0f : 0.0f;
                UiNodeId cell_id = ui_add_node(tree, cell);
                ui_set_parent(tree, cell_id, row_id);
                Text label;
                label.text = "Cell " + std::to_string(p * 100 + r * 10 + c);
                label.font_size = 14;
                ui_set_text(tree, cell_id, label);
                leaves.push_back(cell_id);
            }
        }
    }
    return tree;
}

// Everything laid out from scratch (first frame, window resize).
void BM_UiLayoutFull(benchmark::State& state) {
    std::vector<UiNodeId> leaves;
    UiTree tree = build_tree(leaves);
    FixedAdvance measure;
    float width = 1280.0f;
    for (auto _ : state) {
        width = width == 1280.0f ? 1281.0f : 1280.0f;  // a new viewport drops every cache
        compute_layout(tree, {width, 720.0f}, 1.0f, measure);
        benchmark::DoNotOptimize(tree.nodes.back().computed);
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_UiLayoutFull)->Unit(benchmark::kMicrosecond);

// The same with the real text engine (shaping cached after the first run, line filling every time).
void BM_UiLayoutFullRealText(benchmark::State& state) {
    std::vector<UiNodeId> leaves;
    UiTree tree = build_tree(leaves);
    TextEngine engine;
    UiTextBridge measure(engine);
    float width = 1280.0f;
    for (auto _ : state) {
        width = width == 1280.0f ? 1281.0f : 1280.0f;
        compute_layout(tree, {width, 720.0f}, 1.0f, measure);
        benchmark::DoNotOptimize(tree.nodes.back().computed);
    }
}
BENCHMARK(BM_UiLayoutFullRealText)->Unit(benchmark::kMicrosecond);

// One text changes each frame (a gold amount, a timer): only its ancestors are laid out again.
void BM_UiLayoutOneTextChanged(benchmark::State& state) {
    std::vector<UiNodeId> leaves;
    UiTree tree = build_tree(leaves);
    FixedAdvance measure;
    compute_layout(tree, {1280.0f, 720.0f}, 1.0f, measure);
    int frame = 0;
    for (auto _ : state) {
        const UiNodeId leaf = leaves[static_cast<size_t>(frame) % leaves.size()];
        Text text = *tree.nodes[leaf].data.text;
        text.text = std::to_string(frame++);
        ui_set_text(tree, leaf, text);
        compute_layout(tree, {1280.0f, 720.0f}, 1.0f, measure);
        benchmark::DoNotOptimize(tree.nodes[leaf].computed);
    }
}
BENCHMARK(BM_UiLayoutOneTextChanged)->Unit(benchmark::kMicrosecond);

// Nothing changed since the last frame: the pass returns at once.
void BM_UiLayoutUnchanged(benchmark::State& state) {
    std::vector<UiNodeId> leaves;
    UiTree tree = build_tree(leaves);
    FixedAdvance measure;
    compute_layout(tree, {1280.0f, 720.0f}, 1.0f, measure);
    for (auto _ : state) {
        compute_layout(tree, {1280.0f, 720.0f}, 1.0f, measure);
        benchmark::DoNotOptimize(tree.nodes.back().computed);
    }
}
BENCHMARK(BM_UiLayoutUnchanged)->Unit(benchmark::kMicrosecond);

// The frame and paint list of the whole tree, every frame.
void BM_UiFrameAndPaintList(benchmark::State& state) {
    std::vector<UiNodeId> leaves;
    UiTree tree = build_tree(leaves);
    for (UiNodeId id : leaves) tree.nodes[id].data.background.color = Color::srgb(0.13f, 0.14f, 0.16f);
    FixedAdvance measure;
    compute_layout(tree, {1280.0f, 720.0f}, 1.0f, measure);
    for (auto _ : state) {
        UiFrame frame = prepare_frame(tree);
        PaintList list = build_paint_list(tree, frame, nullptr);
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_UiFrameAndPaintList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine

BENCHMARK_MAIN();
