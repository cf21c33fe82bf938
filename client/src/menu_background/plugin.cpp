/*
 * Registers the backdrop's systems: it is spawned once at startup, then animated and toggled on
 * every update.
 */
#include "menu_background/plugin.hpp"

#include "menu_background/background.hpp"

namespace velmorin::menu_background {

void MenuBackgroundPlugin::build(engine::App& app) const {
    app.add_systems(engine::Startup, spawn_background);
    app.add_systems(engine::Update, animate_background, toggle_background);
}

}  // namespace velmorin::menu_background
