#pragma once
// The action points on every card, kept current.
#include "engine/app/app.hpp"
#include "engine/ui/visual.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::character_pa {

struct UiPA {
    std::string id;
};

// The action points on the cards.
void register_character_pa(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_pa
