#pragma once
// The turn banner's material.
#include "engine/render/custom_material.hpp"

#include <glm/vec4.hpp>

namespace velmorin::game_state::playing::ui::your_turn {

// Animated only through `params`, written every frame by the banner: a banner nobody writes stands still.
struct YourTurnMaterial {
    // x: progress 0..1; y: seconds since shown; z: 1 on the enemy's turn; w unused.
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "YourTurnMaterial", .kind = engine::MaterialKind::Interface, .blend = engine::MaterialBlend::Alpha};
    }
    static constexpr const char* fragment_shader = "shaders/your_turn.spv";
};

}  // namespace velmorin::game_state::playing::ui::your_turn
