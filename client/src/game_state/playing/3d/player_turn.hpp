#pragma once
// Whose turn it is: the marker moves to the player the server names.
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::three_d {

struct CurrentPlayingPlayer {};

void change_player_turn(engine::Commands commands,
                        engine::MessageReader<network::NetworkServerResponseEvent> responses,
                        engine::Query<engine::Entity, const common::PlayerComponent&> players,
                        engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>> current);

}  // namespace velmorin::game_state::playing::three_d
