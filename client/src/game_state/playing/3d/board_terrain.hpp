#pragma once
// The terrain plane under the board.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/playing/3d/board_event.hpp"

#include <glm/vec3.hpp>

namespace velmorin::game_state::playing::three_d {

// Procedural sand, grass and dirt in world space. Sorted as the farthest blended mesh, so everything
// else blended over the board lies on top of it.
struct BoardTerrainMaterial {
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "BoardTerrainMaterial",
                .blend = engine::MaterialBlend::Alpha, .sort_bias = -1000.0f};
    }
    static constexpr const char* fragment_shader = "shaders/board_terrain.spv";
};

struct BoardTerrain {};

// Exactly over the board, a hair above the ground so the cells' own tiles stay under it.
inline constexpr glm::vec3 board_terrain_position{7.5f, 0.0002f, 7.5f};

// The terrain under the built board.
void register_board_terrain(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
