#pragma once
#include "engine/app/app.hpp"

namespace velmorin::game_state {

// The state machine and every screen's plugin, in their order.
struct GameStatePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state
