#pragma once
// The battle's hero panels: the hero lists, the hover popup, the current
// hero's card, the ability bar, the live card values and the add-hero panel.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing::ui {

// Added by the battle interface's plugin once its own systems are in: the
// lists are ordered after the player indicators.
struct HeroPanelsPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing::ui
