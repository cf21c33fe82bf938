#pragma once
// Each player's gold, as the server states it.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::three_d {

void set_player_gold(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Query<engine::Mut<common::Gold>, const common::PlayerComponent&,
                                   const CurrentPlayingPlayer*>
                         players);

// Each player's gold, from the server.
void register_player_gold(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
