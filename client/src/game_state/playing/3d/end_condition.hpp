#pragma once
// The end of the match: victory, defeat or an aborted game, as the server ends it.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/final_death_cinematic.hpp"
#include "game_state/common/players.hpp"
#include "game_state/game_state.hpp"
#include "network/network.hpp"

#include <string>

namespace velmorin::game_state::playing::three_d {

// The game-over screen waits while the final death's close-up plays.
using common::FinalDeathCinematic;

// The end of the match.
void register_end_condition(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
