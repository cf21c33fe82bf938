#pragma once
// A thin ring at each character's feet: blue for the local player's, red for
// the opponent's, purple while under control.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

namespace velmorin::game_state::playing::three_d {

struct SideMarkerComponent {
    engine::Entity character = engine::Entity::placeholder();
};

engine::Color side_marker_color(bool enemy, bool controlled);

// The rings that tell the two sides apart.
void register_character_side_marker(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
