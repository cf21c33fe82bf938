#pragma once
// The grid lines between the board's cells.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/line_mesh.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

// Opaque lines of one linear colour; its alpha is ignored.
struct LineMaterial {
    glm::vec4 color{1.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "LineMaterial", .blend = engine::MaterialBlend::Opaque, .line_polygon_mode = true};
    }
    static constexpr const char* fragment_shader = "shaders/line_material.spv";
};

// The borders of the 16 x 16 cells, frame included: 17 along z, then 17 along x.
std::vector<LineSegment> board_grid_segments();

// Grey at 40 % in sRGB, as linear; the material is opaque, so the alpha only travels along.
inline constexpr glm::vec4 board_grid_color{0.21404f, 0.21404f, 0.21404f, 0.4f};
// A hair above the terrain.
inline constexpr glm::vec3 board_grid_position{0.0f, 0.0003f, 0.0f};

// The grid lines over the built board.
void register_board_grid(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
