#pragma once
// Pointer against the interface: which nodes lie under the cursor (top first, through clips, scroll and
// transforms), their interaction states, and whether the board behind is hidden from the pointer.
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/paint.hpp"

namespace engine {

struct UiPointer {
    std::optional<glm::vec2> cursor;  // physical px; none when the cursor is outside the window
    bool pressed = false;             // primary button held
    bool just_pressed = false;
};

// Nodes under the point, topmost first. Hidden, display-none and clipped-away nodes are never hit.
std::vector<UiNodeId> ui_hit_test(const UiTree& tree, const UiFrame& frame, glm::vec2 point);

// Kept between frames: the nodes on which the current press began.
struct UiInteractionMemory {
    std::vector<UiNodeId> pressed;
};

struct UiPointerResult {
    std::vector<UiNodeId> hits;     // every node under the cursor, topmost first
    std::vector<UiNodeId> hovered;  // the hoverable ones for the pointer hit list, down to the first that blocks
    bool blocks_lower = false;      // a node under the cursor hides what lies below it (the board)
};

FocusPolicy effective_focus_policy(const UiNodeData& data);

// Writes `interaction` of every node that has one. Focus decides UI versus UI: walking down from the top,
// nodes with an interaction get hovered (or pressed) until a blocking node is met. Picking flags decide UI
// versus the board.
UiPointerResult update_interactions(UiTree& tree, const UiFrame& frame, const UiPointer& pointer, UiInteractionMemory& memory);

}  // namespace engine
