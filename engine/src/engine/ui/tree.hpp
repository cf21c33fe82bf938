#pragma once
// The retained interface tree the layout, the paint list and the hit test work on. The ECS wiring mirrors
// node entities into it; tests and tools build it directly.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"

namespace engine {

using UiNodeId = uint32_t;
inline constexpr UiNodeId kNoUiNode = 0xFFFFFFFFu;

// Per-side resolved lengths in physical px.
struct UiEdges {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const UiEdges&) const = default;
};

// The layout's result, readable by systems. Physical pixels; multiply by `inverse_scale_factor` for logical.
struct ComputedNode {
    glm::vec2 size{0.0f};          // border box, rounded
    glm::vec2 content_size{0.0f};  // extent of the children (at least the size), rounded
    glm::vec2 location{0.0f};      // top-left relative to the parent's top-left, rounded, before scrolling
    glm::vec2 position{0.0f};      // top-left in the window, rounded, before scroll offsets and transforms
    glm::vec2 unrounded_size{0.0f};
    UiEdges border{};
    UiEdges padding{};
    float inverse_scale_factor = 1.0f;
    uint32_t stack_index = 0;      // draw order; larger is drawn later (on top)
    bool operator==(const ComputedNode&) const = default;
};

struct UiNodeData {
    Node style{};
    std::optional<Text> text{};
    std::optional<UiImage> image{};
    std::optional<UiMaterialNode> material{};
    BackgroundColor background{};
    BorderColor border_color{};
    BorderRadius border_radius{};
    Gradient gradient{};
    BoxShadow box_shadow{};
    std::optional<Outline> outline{};
    UiTransform transform{};
    ZIndex z_index{};
    std::optional<GlobalZIndex> global_z_index{};
    ScrollPosition scroll{};
    NodeVisibility visibility = NodeVisibility::Inherited;
    std::optional<Interaction> interaction{};  // present: the node takes part in interaction
    std::optional<FocusPolicy> focus_policy{};  // unset: block when the node has an interaction, else pass
    std::optional<Pickable> pickable{};         // unset: blocks and hovers
    uint64_t user = 0;                          // owner's key (the entity bits)
};

struct UiLayoutCacheEntry {
    std::array<float, 8> key{};
    glm::vec2 size{0.0f};
    uint32_t epoch = 0;  // valid while it equals the tree's epoch
};

// Kept apart from the nodes so that lookups touch little memory.
struct UiLayoutCache {
    std::array<UiLayoutCacheEntry, 6> measured{};
    UiLayoutCacheEntry final_layout{};
    uint8_t next = 0;
};

struct UiTreeNode {
    UiNodeData data{};
    UiNodeId parent = kNoUiNode;
    std::vector<UiNodeId> children;
    ComputedNode computed{};
    // Layout internals.
    glm::vec2 layout_location{0.0f};
    glm::vec2 layout_size{0.0f};
    glm::vec2 layout_content{0.0f};
    glm::vec2 layout_abs{0.0f};  // unrounded window position the node was last rounded at
    uint32_t laid_out_pass = 0;  // the layout pass that last placed its children
    bool dirty = true;
    bool alive = false;
};

struct UiTree {
    std::vector<UiTreeNode> nodes;
    std::vector<UiNodeId> free_ids;
    std::vector<UiNodeId> roots;  // draw and layout order of the root nodes
    std::vector<UiLayoutCache> caches;  // per node
    uint32_t epoch = 1;                 // bumping it drops every cached layout at once
    uint32_t pass = 0;                  // layout passes run
    bool layout_dirty = true;           // some input changed since the last pass
    std::vector<UiNodeId> dirty_nodes;  // marked since the last pass; their flags are worked out again
    std::vector<uint8_t> layout_flags;  // per node
    glm::vec2 laid_out_viewport{-1.0f};
    float laid_out_scale = -1.0f;
};

UiNodeId ui_add_node(UiTree& tree, const Node& style = {});
// Removes the node and its whole subtree.
void ui_remove_node(UiTree& tree, UiNodeId id);
bool ui_is_alive(const UiTree& tree, UiNodeId id);
// Appends `child` to `parent` (detaching it from where it was); kNoUiNode makes it a root.
void ui_set_parent(UiTree& tree, UiNodeId child, UiNodeId parent);
void ui_set_children(UiTree& tree, UiNodeId parent, const std::vector<UiNodeId>& children);
void ui_set_roots(UiTree& tree, const std::vector<UiNodeId>& roots);

// Layout inputs: these mark the node dirty when the value differs.
void ui_set_style(UiTree& tree, UiNodeId id, const Node& style);
void ui_set_text(UiTree& tree, UiNodeId id, const std::optional<Text>& text);
void ui_set_image(UiTree& tree, UiNodeId id, const std::optional<UiImage>& image);
// Drops the cached layouts of the node and its ancestors.
void ui_mark_dirty(UiTree& tree, UiNodeId id);

inline UiNodeData& ui_data(UiTree& tree, UiNodeId id) { return tree.nodes[id].data; }
inline const ComputedNode& ui_computed(const UiTree& tree, UiNodeId id) { return tree.nodes[id].computed; }

}  // namespace engine
