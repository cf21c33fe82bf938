#pragma once
// The fire halo under the cells where a hero may be placed.
#include "engine/render/custom_material.hpp"

#include <glm/vec4.hpp>

namespace velmorin::game_state::playing::three_d {

struct PlacementFireMaterial {
    // x: intensity of the halo's colour and opacity; y, z, w unused.
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "PlacementFireMaterial", .blend = engine::MaterialBlend::Premultiplied, .depth_write = false};
    }
    static constexpr const char* fragment_shader = "shaders/placement_fire.spv";
};

}  // namespace velmorin::game_state::playing::three_d
