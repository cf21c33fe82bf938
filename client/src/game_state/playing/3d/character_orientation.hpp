#pragma once
// Characters turn toward where they walk, aim, or, for the opponent, cast.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::three_d {

// Turns -Z toward the cell about the vertical axis only.
void face_toward(engine::Mut<engine::Transform>& transform, std::uint64_t i, std::uint64_t j);

// Where the characters look.
void register_character_orientation(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
