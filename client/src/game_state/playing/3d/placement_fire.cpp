/*
 * Shows a glowing halo on the cells where a hero may be placed. Each new tile gets one halo quad
 * as a child, hidden at first, and a later change of the tile's colour state switches the quad's
 * visibility and material. All quads share one mesh and two materials that differ only in
 * intensity, so brightening a halo means swapping a handle, not editing a material that others
 * use.
 */
#include "game_state/playing/3d/placement_fire.hpp"

#include "engine/scene/transform.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

// The hovered flag is false for a hidden halo too, so a tile that leaves the placement states also
// falls back to the idle material.
PlacementFireLook placement_fire_look(std::uint8_t cell_color_state) {
    switch (cell_color_state) {
        case placement_color: return {engine::Visibility::Inherited, false};
        case hovered_placement_color: return {engine::Visibility::Inherited, true};
        default: return {engine::Visibility::Hidden, false};
    }
}

namespace {

// Gives each new tile a hidden halo and switches the halos of tiles whose colour state changed.
void update_placement_fire(
    engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<PlacementFireMaterial>> materials,
    engine::Query<engine::Entity, engine::Added<CellColorState>> new_tiles,
    engine::Query<const CellColorState&, const engine::Children&, engine::Changed<CellColorState>> changed_tiles,
    engine::Query<engine::Mut<engine::Visibility>, engine::Mut<engine::MeshMaterial3d<PlacementFireMaterial>>,
                  engine::With<PlacementFire>>
        quads,
    engine::Local<std::optional<PlacementFireAssets>> assets) {
    if (!*assets) {
        *assets = PlacementFireAssets{
            meshes->add(engine::rectangle_mesh(0.5f, 0.5f)),
            materials->add(PlacementFireMaterial{{placement_fire_idle, 0.0f, 0.0f, 0.0f}}),
            materials->add(PlacementFireMaterial{{placement_fire_hovered, 0.0f, 0.0f, 0.0f}})};
    }
    const PlacementFireAssets& shared = **assets;

    for (auto [tile] : new_tiles) {
        // The small z offset is in the tile's own space and lifts the quad just off the plane
        // through the tile's origin.
        engine::Transform placement = engine::Transform::from_xyz(0.0f, 0.0f, 0.001f);
        // The mesh reaches 0.5 from its centre, so the scale of 1.6 takes it to 0.8, which is 0.3
        // beyond the edge of a cell one unit wide.
        placement.scale = glm::vec3(placement_fire_scale);
        engine::ChildSpawner children(commands, tile);
        // The quad overlaps neighbouring cells, so it must ignore the pointer, or it could take
        // hits meant for the tiles. It is a glow, so it neither casts nor receives shadows.
        children.spawn(PlacementFire{}, engine::Mesh3d{shared.mesh},
                       engine::MeshMaterial3d<PlacementFireMaterial>{shared.idle}, placement,
                       engine::Visibility::Hidden, engine::NotShadowCaster{}, engine::NotShadowReceiver{},
                       engine::Pickable::ignore());
    }

    // Only tiles whose state changed are visited, so the cost follows the number of changes and
    // not the size of the board.
    for (auto [state, children] : changed_tiles) {
        const PlacementFireLook look = placement_fire_look(state.value);
        const engine::Handle<PlacementFireMaterial>& wanted = look.hovered ? shared.hovered : shared.idle;
        for (engine::Entity child : children) {
            auto quad = quads.get(child);
            // A tile may have children other than its halo; the query matches only entities marked
            // PlacementFire, and the rest are passed over.
            if (!quad) continue;
            auto [visibility, material] = *quad;
            *visibility = look.visibility;
            // Only a real swap tells the renderer the material changed.
            if (material.get().handle != wanted) material->handle = wanted;
        }
    }
}

}  // namespace

void register_placement_fire(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Scenery, engine::system<update_placement_fire>()));
}

}  // namespace velmorin::game_state::playing::three_d
