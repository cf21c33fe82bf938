#pragma once
// Once-per-hero abilities: each use is recorded on the character on the target
// cell when the server's answer arrives, and forgotten at every turn start.
#include "engine/ecs/ecs.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"

namespace velmorin::game_state::playing::three_d {

void handle_ability_constraint(
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>> actions,
    engine::Query<engine::Mut<AbilityConstraintReceived>, const BoardPositionComponent&, engine::With<CharacterComponent>>
        characters);

void remove_ability_constraint(engine::Query<engine::Entity, engine::Added<CurrentPlayingPlayer>> turn_starts,
                               engine::Query<engine::Mut<AbilityConstraintReceived>> records);

}  // namespace velmorin::game_state::playing::three_d
