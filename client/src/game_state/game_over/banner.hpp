#pragma once
// The game-over screen's full-screen material.
#include "engine/render/custom_material.hpp"

#include <glm/vec4.hpp>

namespace velmorin::game_state::game_over {

inline constexpr float game_over_mode_defeat = 0.0f;
inline constexpr float game_over_mode_victory = 1.0f;
inline constexpr float game_over_mode_neutral = 2.0f;

struct GameOverMaterial {
    // x: opening progress 0..1; y: seconds since shown; z: one of the modes above; w unused.
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "GameOverMaterial", .kind = engine::MaterialKind::Interface, .blend = engine::MaterialBlend::Alpha};
    }
    static constexpr const char* fragment_shader = "shaders/game_over.spv";
};

}  // namespace velmorin::game_state::game_over
