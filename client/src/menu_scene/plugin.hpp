#pragma once
#include "engine/app/app.hpp"

namespace velmorin::menu_scene {

// The lit 3D stage behind the menu screens, with its cast of four heroes.
struct MenuScenePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::menu_scene
