#pragma once
// The battle's hero panels: the hero lists, the hover popup, the current
// hero's card, the ability bar, the live card values and the add-hero panel.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing::ui {

struct HeroPanelsPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing::ui
