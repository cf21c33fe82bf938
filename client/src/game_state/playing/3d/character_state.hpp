#pragma once
// What each character is doing, from the interface, the server's answers and
// the ends of moves and clips.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "network/network.hpp"

#include <cstdint>
#include <vector>

namespace velmorin::game_state::playing::three_d {

// An ability chosen on the bar or by key; 255 chooses none.
struct UiCharacterAbilityEvent {
    std::uint8_t ability = 255;
};
inline constexpr std::uint8_t no_ability = 255;

// The add-hero button was pressed.
struct UiPlayerEvent {};

using CharacterStates = engine::Query<const CharacterComponent&, engine::Mut<CharacterState>>;

// Deaths and damage in a change list, in list order.
void character_state_from_changes(const std::vector<model::CharacterChange>& changes, CharacterStates& characters);

void change_character_state_reacting_to_ui(engine::MessageReader<UiCharacterAbilityEvent> abilities,
                                           engine::MessageReader<UiPlayerEvent> add_hero,
                                           engine::Query<engine::Mut<CharacterState>, engine::With<CurrentCharacter>> current);

void change_character_state_when_character_change(
    engine::Query<engine::Mut<CharacterState>, engine::Added<CurrentCharacter>> selected);

// What each character is doing; a move's or a clip's end is seen in its frame.
void register_character_state(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
