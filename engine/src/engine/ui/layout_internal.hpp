#pragma once
// Shared by the layout's .cpp files: resolved boxes, the per-run context, the size cache and the passes.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/layout.hpp"

namespace engine::layout_detail {

constexpr float kInf = std::numeric_limits<float>::infinity();
using OptF = std::optional<float>;

// A node's own box as its style gives it, resolved against the parent's inner size.
struct Box {
    UiEdges pad, bor;
    float pb[2] = {0, 0};
    OptF size[2];
    float min[2] = {0, 0};
    float max[2] = {kInf, kInf};
    bool min_auto[2] = {true, true};
    float margin[2][2] = {{0, 0}, {0, 0}};  // [axis x/y][start/end], against the parent's width
    bool margin_auto[2][2] = {{false, false}, {false, false}};
};

struct BoxCacheEntry {
    OptF parent[2];
    Box box;
    uint64_t run = 0;  // valid while it equals the run's number
};

struct Ctx {
    UiTree& tree;
    TextMeasure& text;
    glm::vec2 viewport;
    float scale;
    std::vector<BoxCacheEntry>& boxes;  // per node, for this run
    std::vector<uint8_t>& flags;        // per node, kept by the tree: kLeaf, kParentSized, kDisplayed
    uint64_t run;                       // numbers this run's boxes
    uint32_t pass;                      // stamps the nodes laid out in this run
};

constexpr uint8_t kLeaf = 1;          // a text or image without displayed children
constexpr uint8_t kParentSized = 2;   // its own box uses percentages of the parent
constexpr uint8_t kDisplayed = 4;

// Sizes handed down by the parent: known border-box sizes, the space available to the margin box, and the
// parent's inner size that percentages resolve against.
struct Query {
    OptF known[2];
    AvailableSpace avail[2];
    OptF parent[2];
    int content_axis = -1;  // this axis ignores the node's own size: its content's contribution is asked
};

// Inlined: returning the optional through the stack stalled every caller.
[[gnu::always_inline]] inline OptF resolve(const Ctx& c, Val v, OptF basis) {
    switch (v.unit) {
        case ValUnit::Auto: return std::nullopt;
        case ValUnit::Px: return v.value * c.scale;
        case ValUnit::Percent:
            if (!basis) return std::nullopt;
            return *basis * v.value / 100.0f;
        case ValUnit::Vw: return c.viewport.x * v.value / 100.0f;
        case ValUnit::Vh: return c.viewport.y * v.value / 100.0f;
    }
    return std::nullopt;
}

[[gnu::always_inline]] inline float resolve0(const Ctx& c, Val v, OptF basis) { return resolve(c, v, basis).value_or(0.0f); }

inline float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

inline bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
inline bool is_reverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

// Where a lone absolutely positioned child without insets goes.
struct StaticPlacement {
    int main = 0;
    float inner[2] = {0, 0};  // the container's inner size, per physical axis
    bool reverse = false, wrap_reverse = false;
    JustifyContent justify = JustifyContent::FlexStart;
    AlignItems align_items = AlignItems::Default;
    glm::vec2 start{0.0f};
};

Box resolve_box(const Ctx& c, const Node& s, const OptF parent[2]);
const Box& box_of(Ctx& c, UiNodeId id, const OptF parent[2]);
glm::vec2 compute_size(Ctx& c, UiNodeId id, const Query& q);
void perform_layout(Ctx& c, UiNodeId id, glm::vec2 size, const OptF parent[2]);
void hide_subtree(Ctx& c, UiNodeId id);
// The flex algorithm; with `perform` it also places and lays out the children.
glm::vec2 layout_node(Ctx& c, UiNodeId id, const Query& q, bool perform);
// Places the absolute children and returns the far corner of their margin boxes.
glm::vec2 place_absolute_children(Ctx& c, const Box& b, glm::vec2 size, const StaticPlacement& p,
                                  const std::vector<UiNodeId>& absolutes);
AlignSelf resolve_align(AlignItems parent, AlignSelf self);
float align_offset(AlignSelf a, bool flipped_axis, float free);

}  // namespace engine::layout_detail
