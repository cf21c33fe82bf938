#pragma once
// The cells where a pending placement may put its hero: next to an ally that
// no enemy touches, or the player's corner while it has nobody on the board.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_placement.hpp"
#include "game_state/playing/3d/player_turn.hpp"

#include <span>

namespace velmorin::game_state::playing::three_d {

bool is_placement_allowed(model::BoardPosition cell, std::span<const model::BoardPosition> own,
                          std::span<const model::BoardPosition> opposing, std::uint64_t order);

// The cells where a new hero may be placed.
void register_board_character_placement(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
