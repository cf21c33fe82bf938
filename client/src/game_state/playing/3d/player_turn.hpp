#pragma once
// Whose turn it is: the marker moves to the player the server names.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "network/network.hpp"

#include <optional>
#include <string>

namespace velmorin::game_state::playing::three_d {

struct CurrentPlayingPlayer {};

using PlayerEntities = engine::Query<engine::Entity, const common::PlayerComponent&>;

// The player an `EndTurn` gives the turn to: the last one with that id, or none.
std::optional<engine::Entity> player_taking_turn(PlayerEntities& players, const std::string& player_id);

// A turn starts when the marker is added: the first turn to the smallest order, each
// `EndTurn` to the player it names.
void change_player_turn(engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
                        PlayerEntities players, engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>> current);

// Whose turn it is.
void register_player_turn(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
