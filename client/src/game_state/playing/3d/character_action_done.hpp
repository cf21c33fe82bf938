#pragma once
// What each character has spent this turn and which abilities cool down, as
// the server confirms them; cleared and counted down at each turn start.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::three_d {

// Spent points are forgotten at every turn start; the cooldowns of the side
// whose turn begins go down by one, and those at 0 are gone.
void start_turn(CharacterActionDone& done, bool side_plays);

// Points spent and cooldowns, counted per turn.
void register_character_action_done(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
