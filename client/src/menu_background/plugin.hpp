#pragma once
#include "engine/app/app.hpp"

namespace velmorin::menu_background {

// The animated backdrop that lies under every screen's interface.
struct MenuBackgroundPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::menu_background
