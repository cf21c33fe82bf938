/*
 * Builds the board's grid as one line mesh and spawns it when the board is announced as built. The
 * segments lie flat at height 0, and the entity's transform lifts them.
 */
#include "game_state/playing/3d/board_grid.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

engine::Mesh build_line_mesh(std::vector<LineSegment> segments) { return engine::line_list_mesh(segments); }

// Cells are centred on whole coordinates, so their borders fall on halves: index 0 gives -0.5 and
// index 16 gives 15.5. Sixteen cells need 17 borders in each direction, hence 34 segments.
std::vector<LineSegment> board_grid_segments() {
    std::vector<LineSegment> segments;
    segments.reserve(34);
    for (int i = 0; i <= 16; ++i) {
        const float x = static_cast<float>(i) - 0.5f;
        segments.push_back({{x, 0.0f, -0.5f}, {x, 0.0f, 15.5f}});
    }
    for (int j = 0; j <= 16; ++j) {
        const float z = static_cast<float>(j) - 0.5f;
        segments.push_back({{-0.5f, 0.0f, z}, {15.5f, 0.0f, z}});
    }
    return segments;
}

namespace {

void setup_board_grid(engine::Commands commands, engine::MessageReader<BoardBuiltEvent> boards,
                      engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                      engine::ResMut<engine::Assets<LineMaterial>> lines) {
    // Each message spawns a grid of its own, so the board must be announced once per build.
    for (const BoardBuiltEvent& board : boards.read()) {
        (void)board;
        commands.spawn(engine::Mesh3d{meshes->add(build_line_mesh(board_grid_segments()))},
                       engine::MeshMaterial3d<LineMaterial>{lines->add(LineMaterial{board_grid_color})},
                       engine::Transform::from_translation(board_grid_position), engine::Visibility::Inherited);
    }
}

}  // namespace

void register_board_grid(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Scenery, engine::system<setup_board_grid>()));
}

}  // namespace velmorin::game_state::playing::three_d
