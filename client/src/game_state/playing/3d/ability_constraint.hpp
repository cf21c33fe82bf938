#pragma once
// Once-per-hero abilities: each use is recorded on the character on the target
// cell when the server's answer arrives, and forgotten at every turn start.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"

namespace velmorin::game_state::playing::three_d {

// Once-per-hero constraints.
void register_ability_constraint(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
