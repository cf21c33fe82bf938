#pragma once
// The current character's detailed card at the bottom left, replaced at each
// new selection and emptied when the selection goes.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"

namespace velmorin::game_state::playing::ui::character_current_info {

// Where the current hero's card goes, at the bottom left.
struct UiCharacterCurrentInfoContainer {};

void build_ui_character_current_info(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<engine::Entity, engine::With<UiCharacterCurrentInfoContainer>> containers,
    engine::Query<const three_d::CharacterComponent&, engine::Added<three_d::CurrentCharacter>> selected,
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>,
                  engine::Added<common::RemoveComponent<three_d::CurrentCharacter>>>
        deselected,
    engine::Query<engine::Entity, engine::With<three_d::CurrentPlayingPlayer>> playing);

// The current hero's card.
void register_character_current_info(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_current_info
