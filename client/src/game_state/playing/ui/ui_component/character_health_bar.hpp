#pragma once
// The health bar of a card: its fill follows the character's health as a
// share of its maximum, its text the current health.
#include "engine/ecs/ecs.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <cstdint>
#include <string>

namespace velmorin::game_state::playing::ui::ui_component::character_health_bar {

struct UiCharacterHealthBar {
    std::string id;
};
struct UiCharacterHealthBarText {
    std::string id;
};

// Current health in percent of the maximum, truncated; 0 for a maximum of 0 or less and never below 0.
std::int32_t health_percentage(std::int32_t current, std::int32_t maximum);

// The number a card shows: a hero hit past its health shows 0, as its popup does.
std::int32_t shown_health(std::int32_t current);

void change_ui_health_bar(
    engine::Query<engine::Ref<UiCharacterHealthBar>, engine::Mut<engine::Node>> bars,
    engine::Query<engine::Ref<UiCharacterHealthBarText>, engine::Mut<engine::Text>> texts,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&> characters,
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                  engine::Changed<three_d::AbilityEffectReceived>>
        changed);

}  // namespace velmorin::game_state::playing::ui::ui_component::character_health_bar
