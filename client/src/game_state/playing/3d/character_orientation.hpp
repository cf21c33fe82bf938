#pragma once
// Characters turn toward where they walk, aim, or, for the opponent, cast.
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

void change_character_orientation(
    engine::MessageReader<BoardEvent> events,
    engine::Query<const CharacterState&, engine::Mut<engine::Transform>, const BoardPositionComponent&,
                  const BoardMovement*>
        characters,
    engine::Query<const BoardPositionComponent&> cells);

void face_enemy_ability_target(
    engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<const CharacterComponent&, const BoardPositionComponent&, engine::Mut<engine::Transform>,
                  engine::With<common::Enemy>>
        enemies);

}  // namespace velmorin::game_state::playing::three_d
