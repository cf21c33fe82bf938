#pragma once
// Registers the battle's own 3D materials, each with its warm-up item, so that no match builds a pipeline.
#include "engine/app/app.hpp"

namespace velmorin::game_state::playing::three_d {

struct SceneryMaterialsPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::playing::three_d
