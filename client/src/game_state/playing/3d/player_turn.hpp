#pragma once
// Whose turn it is: the marker moves to the player the server names.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::three_d {

struct CurrentPlayingPlayer {};

// Whose turn it is.
void register_player_turn(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
