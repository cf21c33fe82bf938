#pragma once
// The movement points on every card, kept current.
#include "engine/app/app.hpp"
#include "game_state/playing/ui/character_pa.hpp"

namespace velmorin::game_state::playing::ui::character_pm {

struct UiPM {
    std::string id;
};

// The movement points on the cards.
void register_character_pm(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_pm
