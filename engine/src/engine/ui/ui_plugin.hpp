#pragma once
// Interface nodes as entities: `Node` style plus optional looks; `UiPlugin` mirrors them into the layout tree
// in post-update (results readable as `ComputedNode` from the next frame) and sets `Interaction` from the
// pointer in pre-update.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/asset_server/server.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/image.hpp"
#include "engine/text/text_engine.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/paint.hpp"
#include "engine/ui/text_bridge.hpp"
#include "engine/ui/tree.hpp"

namespace engine {

class App;
struct RenderFrame;  // render/renderer.hpp

// The framework button: adding it brings `Interaction::None`.
struct Button {
    bool operator==(const Button&) const = default;
};

// Filled by the window module: the drawable size in physical px and the window's scale factor.
struct UiWindow {
    glm::vec2 physical_size{1280.0f, 720.0f};
    float scale_factor = 1.0f;
};

// The game's interface scale, multiplied with the window's.
struct UiScale {
    float value = 1.0f;
};

// Filled by the input module each frame before pre-update's interface pass.
struct UiPointerInput {
    std::optional<glm::vec2> cursor_physical;  // none while the cursor is outside the window
    bool primary_pressed = false;
    bool primary_just_pressed = false;
};

// What the pointer found in the interface this frame; the mesh picker stops at `blocks_lower`.
struct UiPointerHits {
    bool blocks_lower = false;
    std::vector<Entity> hits;     // topmost first
    std::vector<Entity> hovered;  // hoverable nodes for the pointer hit list, down to the first blocking one
};

struct TextEngineResource {
    std::unique_ptr<TextEngine> engine = std::make_unique<TextEngine>();
};

// Font assets handed to the text engine: a text names its font by handle and draws with the default font
// until the font's bytes are there (and for good if they are not a font).
struct UiFonts {
    UiFontIds fonts;
};

// The draw items of the last layout, for the renderer; glyph quads refer to the text engine's atlas.
struct UiPaintList {
    PaintList list;
};

struct UiLayoutState {
    UiTree tree;
    UiFrame frame;
    UiInteractionMemory memory;
    std::unordered_map<uint64_t, UiNodeId> node_of;  // entity bits to tree node
    std::vector<uint64_t> seen;                      // per tree node: the layout run that last saw it
    std::vector<uint64_t> created;                   // per tree node: creation order, for root order
    uint64_t run = 0;
    uint64_t next_created = 0;
};

Entity ui_entity_of(const UiLayoutState& state, UiNodeId id);

void ui_add_button_interaction(Commands commands, Query<Entity, With<Button>, Without<Interaction>> buttons);
void ui_focus(Res<UiPointerInput> pointer, ResMut<UiLayoutState> state, ResMut<UiPointerHits> hits,
              Query<Mut<Interaction>> interactions);
void ui_layout(ResMut<UiLayoutState> state, Res<UiWindow> window, std::optional<Res<UiScale>> scale,
               ResMut<TextEngineResource> fonts, ResMut<UiPaintList> paint, ResMut<UiFonts> font_ids,
               std::optional<Res<Assets<FontSource>>> font_sources, std::optional<Res<Assets<Image>>> images,
               Query<Entity, const Node&, const Parent*, const Children*, const Text*, const UiImage*, const UiMaterialNode*> nodes,
               Query<Entity, const BackgroundColor*, const BorderColor*, const BorderRadius*, const Gradient*, const BoxShadow*,
                     const Outline*, With<Node>> looks,
               Query<Entity, const UiTransform*, const ZIndex*, const GlobalZIndex*, const ScrollPosition*, const NodeVisibility*,
                     With<Node>> placing,
               Query<Entity, const Interaction*, const FocusPolicy*, const Pickable*, With<Node>> input,
               Query<Mut<ComputedNode>> computed, Commands commands);

// Hands the paint list and the glyph atlas to the renderer; the atlas' dirty rectangle goes with it.
void ui_extract_for_render(World& world, RenderFrame& frame);

// With the render plugin (added before or after), the interface is drawn over the window's scene.
struct UiPlugin {
    void build(App& app) const;
};

}  // namespace engine
