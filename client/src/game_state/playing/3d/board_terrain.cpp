/*
 * Lays a flat terrain plane over the board each time a BoardBuiltEvent is read. The single system
 * runs in the Scenery phase of the world systems.
 */
#include "game_state/playing/3d/board_terrain.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

namespace {

// One plane under the match's board.
void setup_board_terrain(engine::Commands commands,
                         engine::MessageReader<BoardBuiltEvent> boards,
                         engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                         engine::ResMut<engine::Assets<BoardTerrainMaterial>> terrains) {
    // Only the arrival of the message matters, so two messages read in one run spawn two planes.
    for (const BoardBuiltEvent& board : boards.read()) {
        (void)board;
        // The 8.0 values are half extents: centred on 7.5, the plane runs from -0.5 to 15.5, the
        // outer edges of cells 0 to 15.
        commands.spawn(BoardTerrain{}, engine::Mesh3d{meshes->add(engine::plane_mesh(8.0f, 8.0f))},
                       engine::MeshMaterial3d<BoardTerrainMaterial>{terrains->add(BoardTerrainMaterial{})},
                       engine::Transform::from_translation(board_terrain_position), engine::Visibility::Inherited,
                       engine::NotShadowCaster{});
    }
}

}  // namespace

void register_board_terrain(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Scenery, engine::system<setup_board_terrain>()));
}

}  // namespace velmorin::game_state::playing::three_d
