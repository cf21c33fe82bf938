#pragma once
#include "engine/app/app.hpp"

namespace velmorin::game_state::update {

// The update check before anything is loaded, and its screen.
struct UpdatePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::update
