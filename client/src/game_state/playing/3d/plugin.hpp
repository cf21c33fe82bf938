#pragma once
// The top of the battle's 3D world: the plugin that registers its features in the frame's order.
#include "engine/app/app.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

struct Playing3dPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing::three_d
