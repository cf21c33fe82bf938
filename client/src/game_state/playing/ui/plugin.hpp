#pragma once
// The battle's interface: the plugin that registers its features in the frame's order.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing::ui {

struct PlayingUiPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing::ui
