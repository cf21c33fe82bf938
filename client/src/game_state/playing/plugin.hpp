#pragma once
// The playing screen: the battle's 3D world, its sounds and its camera.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing {

struct PlayingPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing
