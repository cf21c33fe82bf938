#pragma once
// The movement points on every card, kept current.
#include "game_state/playing/ui/character_pa.hpp"

namespace velmorin::game_state::playing::ui::character_pm {

struct UiPM {
    std::string id;
};

void handle_ui_character_pm(engine::Query<engine::Ref<UiPM>, engine::Mut<engine::Text>> nodes,
                            character_pa::LiveCharacters characters, character_pa::ChangedCharacters changed);

}  // namespace velmorin::game_state::playing::ui::character_pm
