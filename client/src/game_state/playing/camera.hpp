#pragma once
// The one camera of a match, above the local player's corner of the board.
#include "engine/ecs/ecs.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/common/players.hpp"

#include <cstdint>

namespace velmorin::game_state::playing {

using LocalPlayers = engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>>;

// The local player's order; 0 (the first corner) when there is not exactly one.
std::uint64_t local_player_order(LocalPlayers& players);

engine::Transform battle_camera_transform(std::uint64_t local_order);

void setup_cameras(engine::Commands commands, LocalPlayers players);

}  // namespace velmorin::game_state::playing
