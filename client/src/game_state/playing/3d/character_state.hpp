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

enum class StateChanges : std::uint8_t { Both, Deaths, Hits };

// Deaths and damage in a change list, in list order: dying, or hit unless dying.
void character_state_from_changes(const std::vector<model::CharacterChange>& changes, CharacterStates& characters,
                                  StateChanges which = StateChanges::Both);

void change_character_state_reacting_to_ui(engine::MessageReader<UiCharacterAbilityEvent> abilities,
                                           engine::MessageReader<UiPlayerEvent> add_hero,
                                           engine::Query<engine::Mut<CharacterState>, engine::With<CurrentCharacter>> current);

void change_character_state_when_character_change(
    engine::Query<engine::Mut<CharacterState>, engine::Added<CurrentCharacter>> selected);

// Deaths when an answer's state lands, hits at its impact, and the changes of the server's messages.
void change_character_state_with_ability_effect(
    LandedAbilityActions landed,
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>> actions,
    engine::MessageReader<network::NetworkServerResponseEvent> responses, CharacterStates characters);

// What each character is doing; a move's or a clip's end is seen in its frame.
void register_character_state(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
