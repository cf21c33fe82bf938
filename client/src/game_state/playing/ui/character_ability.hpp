#pragma once
// The ability bar: a move button and one button per ability of the current
// character, active only when the ability can be used now. A press arms the
// ability through `UiCharacterAbilityEvent`.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "shell/button_style.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velmorin::game_state::playing::ui::character_ability {

struct UiAbilityContainer {};

// On every button of the bar, and the message a press writes: an ability id
// (0..178), or `move_button` for back to moving.
using three_d::UiCharacterAbilityEvent;
inline constexpr std::uint8_t move_button = three_d::no_ability;

// The PA entries of the ability's activation cost, summed.
std::int32_t ability_pa_cost(model::AbilityId ability);

// Every button is inactive on the opponent's turn or for an opponent's character.
bool bar_blocked(bool local_player_playing, bool character_is_enemy);
bool ability_button_active(bool blocked, bool cooling_down, std::int32_t cost, std::int32_t pa);

// "1/3" while cooling (turns gone out of n), "3" when ready.
std::string cooldown_badge_text(std::uint64_t cooldown, std::optional<std::uint64_t> turns_left);

// Whether a press on an active ability button arms it: re-checked against the character's state now.
bool ability_press_arms(model::AbilityId ability, const three_d::CharacterComponent& character,
                        const three_d::CharacterActionDone& done, const three_d::AbilityEffectReceived& received);

engine::Node ability_container_node();

// Once per match, the bar as the last child of the footer's new left root
// (the footer marker belongs to the interface frame).
template <class Footer>
void setup_ui_character_ability(engine::Commands commands,
                                engine::Query<engine::Entity, engine::Added<Footer>> footers) {
    std::optional<engine::Entity> footer;
    for (auto [entity] : footers) footer = entity;
    if (!footer) return;
    engine::ChildSpawner(commands, *footer).spawn(ability_container_node()).insert(UiAbilityContainer{});
}

using CurrentCharacters =
    engine::Query<engine::Entity, const three_d::CharacterComponent&, engine::Ref<three_d::CharacterActionDone>,
                  const three_d::AbilityEffectReceived&, const common::Enemy*, engine::Ref<three_d::CurrentCharacter>>;
using PlayingPlayers = engine::Query<engine::Ref<three_d::CurrentPlayingPlayer>, const common::Enemy*>;
using ActiveButtons = engine::Query<engine::Entity, engine::With<UiCharacterAbilityEvent>, engine::With<engine::Button>,
                                    engine::Without<button_style::StyledButton>>;

// The ability bar, right of the current hero's card.
void register_character_ability(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_ability
