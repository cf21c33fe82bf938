#pragma once
#include "engine/app/app.hpp"

namespace velmorin::game_state::loading {

// The loading screen's plugin. So far it reads the player's files on entering
// `Loading` and tears the screen down on leaving it.
struct LoadingPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::loading
