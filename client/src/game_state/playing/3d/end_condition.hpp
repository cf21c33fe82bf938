#pragma once
// The end of the match: victory, defeat or an aborted game, as the server ends it.
#include "engine/ecs/ecs.hpp"
#include "game_state/common/final_death_cinematic.hpp"
#include "game_state/common/players.hpp"
#include "game_state/game_state.hpp"
#include "network/network.hpp"

#include <string>

namespace velmorin::game_state::playing::three_d {

// The game-over screen waits while the final death's close-up plays.
using common::FinalDeathCinematic;

void handle_end_condition(engine::Commands commands,
                          engine::MessageReader<network::NetworkServerResponseEvent> responses,
                          engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> local,
                          engine::ResMut<engine::NextState<GameState>> next, engine::ResMut<network::Network> network);

}  // namespace velmorin::game_state::playing::three_d
