/*
 * Finds the UI nodes under the pointer and turns them into hover results and per-node interaction
 * states. One hit list is walked twice under separate rules: pickable settings decide what is
 * hovered and whether lower things are blocked, while focus policy decides which nodes react.
 * Presses live in the caller's memory between calls, so the same memory must be passed each frame.
 */
#include "engine/ui/interaction.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool inside_rounded(glm::vec2 p, glm::vec2 size, const CornerRadii& r) {
    if (p.x < 0.0f || p.y < 0.0f || p.x >= size.x || p.y >= size.y) return false;
    auto outside_corner = [&](glm::vec2 center, float radius) {
        const glm::vec2 d = p - center;
        return d.x * d.x + d.y * d.y > radius * radius;
    };
    // A point in a corner's square must also lie within the corner's circle: with radius 10, (1,1)
    // gives 162 > 100 and is outside, while (3,3) gives 98 and is inside. A zero radius skips
    // this, as the bounds check leaves no point in its square.
    if (p.x < r.top_left && p.y < r.top_left && outside_corner({r.top_left, r.top_left}, r.top_left)) return false;
    if (p.x > size.x - r.top_right && p.y < r.top_right && outside_corner({size.x - r.top_right, r.top_right}, r.top_right)) return false;
    if (p.x > size.x - r.bottom_right && p.y > size.y - r.bottom_right &&
        outside_corner({size.x - r.bottom_right, size.y - r.bottom_right}, r.bottom_right))
        return false;
    if (p.x < r.bottom_left && p.y > size.y - r.bottom_left && outside_corner({r.bottom_left, size.y - r.bottom_left}, r.bottom_left))
        return false;
    return true;
}

}  // namespace

std::vector<UiNodeId> ui_hit_test(const UiTree& tree, const UiFrame& frame, glm::vec2 point) {
    std::vector<UiNodeId> hits;
    const float scale = tree.laid_out_scale > 0.0f ? tree.laid_out_scale : 1.0f;
    // Walked backwards so that later nodes in the order come first in the hits; both walks in
    // update_interactions count on that.
    for (auto it = frame.order.rbegin(); it != frame.order.rend(); ++it) {
        const UiNodeId id = *it;
        const UiNodeFrame& f = frame.nodes[id];
        if (!f.visible || !f.clip.contains(point)) continue;
        // The point is taken back into the node's own space, so a rotated or scaled node is tested
        // as a plain box; one without an inverse cannot be hit.
        const std::optional<Affine2> inverse = f.to_window.inverse();
        if (!inverse) continue;
        const glm::vec2 size = tree.nodes[id].computed.size;
        const CornerRadii radii = resolve_radii(tree.nodes[id].data.border_radius, size, tree.laid_out_viewport, scale);
        if (inside_rounded(inverse->apply(point), size, radii)) hits.push_back(id);
    }
    return hits;
}

FocusPolicy effective_focus_policy(const UiNodeData& data) {
    if (data.focus_policy) return *data.focus_policy;
    return data.interaction ? FocusPolicy::Block : FocusPolicy::Pass;
}

UiPointerResult update_interactions(UiTree& tree, const UiFrame& frame, const UiPointer& pointer, UiInteractionMemory& memory) {
    UiPointerResult result;
    std::vector<UiNodeId> focused;
    if (pointer.cursor) {
        result.hits = ui_hit_test(tree, frame, *pointer.cursor);
        bool board_blocked = false;
        for (UiNodeId id : result.hits) {
            const Pickable pick = tree.nodes[id].data.pickable.value_or(Pickable{});
            if (!board_blocked && pick.is_hoverable) result.hovered.push_back(id);
            // Set after the hover test, so the blocking node itself can still be hovered; one that
            // is not hoverable blocks too.
            if (pick.should_block_lower) board_blocked = true;
        }
        result.blocks_lower = board_blocked;
        for (UiNodeId id : result.hits) {
            const UiNodeData& data = tree.nodes[id].data;
            if (data.interaction) focused.push_back(id);
            if (effective_focus_policy(data) == FocusPolicy::Block) break;
        }
    }
    auto in = [](const std::vector<UiNodeId>& list, UiNodeId id) { return std::find(list.begin(), list.end(), id) != list.end(); };

    if (!pointer.pressed) memory.pressed.clear();
    // A press only holds on the node it began on, and only while the cursor stays over it.
    memory.pressed.erase(std::remove_if(memory.pressed.begin(), memory.pressed.end(),
                                        [&](UiNodeId id) { return !ui_is_alive(tree, id) || !in(focused, id); }),
                         memory.pressed.end());
    // Only the frame of the press adds nodes, so dragging a held button onto another node leaves
    // that one Hovered. This must follow the clearing above, or a press released within the same
    // frame would be lost.
    if (pointer.just_pressed) {
        for (UiNodeId id : focused)
            if (!in(memory.pressed, id)) memory.pressed.push_back(id);
    }
    for (UiNodeId id = 0; id < tree.nodes.size(); ++id) {
        UiTreeNode& node = tree.nodes[id];
        if (!node.alive || !node.data.interaction) continue;
        Interaction next = Interaction::None;
        if (in(focused, id)) next = in(memory.pressed, id) ? Interaction::Pressed : Interaction::Hovered;
        node.data.interaction = next;
    }
    return result;
}

}  // namespace engine
