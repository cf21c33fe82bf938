#pragma once
// While an ability is armed: the tiles in reach, the aimed target among them
// and the area around it, recomputed every frame; the valid targets go to
// `AbilityTargets` for the ability request.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_invisibility.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

void show_ability_reach(
    engine::ResMut<AbilityTargets> targets,
    engine::Query<engine::Entity, const CharacterState&, const BoardPositionComponent&, const CharacterComponent&,
                  const AbilityEffectReceived&, const common::Enemy*, engine::With<CurrentCharacter>>
        current,
    engine::Query<const BoardPositionComponent&, engine::Mut<CellColorState>, const CellEventState&,
                  const ForbiddenCell*>
        tiles,
    engine::Query<const BoardPositionComponent&, const AbilityEffectReceived*, const common::Enemy*,
                  const CharacterComponent*,
                  engine::Or<engine::With<OccultingCell>, engine::With<CharacterComponent>>>
        blockers,
    engine::Query<const BoardPositionComponent&, const AbilityConstraintReceived&, const AbilityEffectReceived&,
                  engine::With<CharacterComponent>>
        characters,
    FogCells fog);

// The armed ability's reach, from the state armed in the same frame.
void register_board_ability_reach(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
