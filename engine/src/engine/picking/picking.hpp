#pragma once
// Pointer picking: each frame in pre-update, after the interface has taken
// its share of the pointer, a ray from each picking camera under the cursor is
// tested against the meshes, posed as they were last drawn; the hovered list
// (interface nodes first, then meshes nearest first, down to the first that
// blocks) drives Over, Out and Press events on the entities' observers. A
// hovered entity that is despawned gets its Out first, whatever despawns it.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/picking/ray.hpp"
#include "engine/ui/visual.hpp"  // Pickable: the one picking setting for nodes and meshes

namespace engine {

class App;

// Only cameras with MeshPickingCamera and entities with Pickable take part
// when `require_markers` is set; otherwise every active camera and mesh.
struct MeshPickingSettings {
    bool require_markers = false;
};
struct MeshPickingCamera {};

// A pickable entity drawn by the meshes of the scene spawned under `root` (a
// figure and its model): it is hit where they are drawn, and a hit on one of
// them is a hit on it. Those meshes are not picked on their own.
struct PickSceneMeshes {
    Entity root;
};

// On every entity a pointer hovers, while it does; the picking's own.
struct PointerHovered {};

// One per pointer; the mouse's is spawned by the plugin. `position` is in
// logical pixels from the top-left of the primary window; none while the
// cursor is outside.
struct PointerLocation {
    std::optional<glm::vec2> position;
    bool operator==(const PointerLocation&) const = default;
};
enum class PointerId : std::uint8_t { Mouse };

// What the pointer hovered in the last pass: the hover list, top first.
struct PointerHoverState {
    std::vector<Entity> hovered;
    bool operator==(const PointerHoverState&) const = default;
};

struct HitData {
    float depth = 0.0f;                  // world distance along the ray; 0 for interface nodes
    std::optional<glm::vec3> position;   // world, meshes only
    std::optional<glm::vec3> normal;
};

// Entity events, delivered to the entity's observers.
struct PointerOver {
    Entity pointer;
    HitData hit;
};
struct PointerOut {
    Entity pointer;
};
struct PointerPress {
    Entity pointer;
    MouseButton button = MouseButton::Left;
    HitData hit;
};

struct PickHit {
    Entity entity;
    HitData hit;
    std::int32_t camera_order = 0;
};

// The hover list from one frame's hits: interface entities as the interface
// gave them, then, unless the interface blocks, mesh hits in order, each one
// listed if it can be hovered, and the walk ends at the first that blocks.
// `pickable` gives an entity's setting (nothing: the default, hover and block).
template <class PickableOf>
std::vector<PickHit> hover_list(const std::vector<Entity>& ui_hovered, bool ui_blocks_lower,
                                const std::vector<PickHit>& mesh_hits, PickableOf&& pickable) {
    std::vector<PickHit> out;
    for (Entity e : ui_hovered) out.push_back(PickHit{e, {}, 0});
    if (ui_blocks_lower) return out;
    for (const PickHit& hit : mesh_hits) {
        const std::optional<Pickable> setting = pickable(hit.entity);
        const Pickable p = setting.value_or(Pickable{});
        if (p.is_hoverable) out.push_back(hit);
        if (p.should_block_lower) break;
    }
    return out;
}

// Sorts mesh hits: higher camera order first, then nearer first.
void sort_hits(std::vector<PickHit>& hits);

// The meshes under a cursor (logical pixels in a viewport of `logical_size`,
// drawn at `physical_size`) from every picking camera, sorted, one per entity.
std::vector<PickHit> mesh_hits(World& world, glm::vec2 cursor, glm::vec2 logical_size, glm::vec2 physical_size);

struct PointerEvents {
    std::vector<Entity> out;   // old hovered entities that are no longer hovered, in old order
    std::vector<PickHit> over; // newly hovered, in hover order
    std::vector<std::pair<MouseButton, PickHit>> press;
};

// The hover state machine: Out for what was left, Over for what was entered,
// then a Press per button pressed this frame for everything hovered now.
PointerEvents diff_hover(const std::vector<Entity>& before, const std::vector<PickHit>& now,
                         const std::vector<MouseButton>& just_pressed);

// Pre-update: copies the primary window's cursor into the mouse pointer.
void update_mouse_pointer(World& world);
// Pre-update: hit tests, new hover state, events.
void update_picking(World& world);

enum class PickingSet : std::uint8_t { Input, Picking };

// Add after UiPlugin (when the interface is used) so that picking follows the
// interface's pointer pass in the same frame.
struct PickingPlugin {
    void build(App& app) const;
};

}  // namespace engine
