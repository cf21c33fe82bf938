#pragma once
// The terrain plane under the board.
#include "engine/render/custom_material.hpp"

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

}  // namespace velmorin::game_state::playing::three_d
