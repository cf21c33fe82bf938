#pragma once
// The grid lines between the board's cells.
#include "engine/render/custom_material.hpp"

#include <glm/vec4.hpp>

namespace velmorin::game_state::playing::three_d {

// Opaque lines of one linear colour; its alpha is ignored.
struct LineMaterial {
    glm::vec4 color{1.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "LineMaterial", .blend = engine::MaterialBlend::Opaque, .line_polygon_mode = true};
    }
    static constexpr const char* fragment_shader = "shaders/line_material.spv";
};

}  // namespace velmorin::game_state::playing::three_d
