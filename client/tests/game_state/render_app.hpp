#pragma once
// The engine's default plugins for a render test: no window (1280 x 720
// offscreen), validation on, the given embedded assets, time stepped by hand.
#include <chrono>

#include "engine/defaults/default_plugins.hpp"
#include "engine/time/time.hpp"

namespace velmorin::testing {

inline void add_headless_render_defaults(engine::App& app, const engine::EmbeddedTable& assets,
                                         std::chrono::milliseconds step) {
    engine::DefaultPlugins defaults;
    defaults.primary_window = std::nullopt;
    defaults.render_validation = true;
    defaults.embedded = engine::EmbeddedSource{{assets}};
    app.add_plugin(defaults);
    app.insert_resource(engine::TimeUpdateStrategy::manual(step));
}

}  // namespace velmorin::testing
