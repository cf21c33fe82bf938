#pragma once
// The health bar of a card: its fill follows the character's health as a
// share of its maximum, its text the current health.
#include "engine/app/app.hpp"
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

// The health bars and numbers on the cards.
void register_character_health_bar(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::ui_component::character_health_bar
