/*
 * Builds a field of star tiles under one root on entering the match, then drifts them along the
 * root's x each frame. The root is placed from the local player's order so that the field faces
 * that player's camera corner. Tiles keep their column index, which gives the position they return
 * to when the field wraps.
 */
#include "game_state/playing/3d/background_skybox.hpp"

#include "engine/render/components.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/playing/camera.hpp"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

namespace velmorin::game_state::playing::three_d {

// For order 0 the corner s is -0.5: the root stands at x and z 15.5 and looks along (-16, 21.33,
// -16), through the board centre at 7.5. For any other order s is 15.5 and both ends swap.
engine::Transform skybox_root_placement(std::uint64_t order) {
    const float s = battle_corner(order);
    return engine::Transform::from_xyz(15.0f - s, -10.666667f, 15.0f - s)
        .looking_to({2.0f * s - 15.0f, 21.333334f, 2.0f * s - 15.0f}, {0.0f, 1.0f, 0.0f});
}

void setup_skybox(engine::Commands commands,
                  engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> players,
                  engine::ResMut<engine::Assets<engine::Mesh>> meshes, engine::ResMut<engine::Assets<StarsMaterial>> stars) {
    // Seen from the camera's corner, which falls back to the first without a single local player.
    const std::uint64_t order = local_player_order(players);
    const engine::Handle<engine::Mesh> mesh = meshes->add(engine::rectangle_mesh(skybox_tile_size / 2.0f, skybox_tile_size / 2.0f));
    const engine::Handle<StarsMaterial> material = stars->add(StarsMaterial{});
    // `looking_to` points the root's -z at the camera, while a rectangle's front is +z, hence the
    // half turn.
    const glm::quat facing_camera = glm::angleAxis(glm::pi<float>(), glm::vec3(0.0f, 1.0f, 0.0f));
    commands.spawn(skybox_root_placement(order), engine::Visibility::Inherited).with_children([&](engine::ChildSpawner& root) {
        for (const SkyboxTile& tile : skybox_tiles) {
            engine::Transform placement = engine::Transform::from_translation(tile.translation);
            placement.rotation = facing_camera;
            root.spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<StarsMaterial>{material}, placement,
                       engine::Visibility::Inherited, Skybox{tile.column}, engine::NotShadowCaster{},
                       engine::NotShadowReceiver{});
        }
    });
}

void move_skybox(engine::Res<engine::Time> time, engine::Query<engine::Mut<engine::Transform>, const Skybox&> tiles) {
    bool snap = false;
    // One tile past the limit resets them all, which keeps the columns' spacing. Column 3 starts
    // furthest along, at 24, and needs 40 units at 0.05 per second, about 800 seconds.
    for (auto [placement, tile] : tiles) snap |= placement->translation.x > skybox_snap_x;
    const float step = skybox_drift_speed * time->delta_secs();
    for (auto [placement, tile] : tiles) {
        if (snap) {
            // Only x is restored, so each tile stays in its own row; the modulo keeps the index
            // inside the table.
            placement->translation.x = skybox_start_x[tile.column % skybox_start_x.size()];
        } else if (step != 0.0f) {
            placement->translation.x += step;
        }
    }
}

void register_background_skybox(engine::App& app) {
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_skybox>());
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Scenery, engine::system<move_skybox>()));
}

}  // namespace velmorin::game_state::playing::three_d
