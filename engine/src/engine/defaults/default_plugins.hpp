#pragma once
// Everything a program on the engine usually wants, in working order:
// clocks, windows and input, assets from the embedded files, audio, scenes
// and animation, the renderer, the interface and picking, plus the glue that
// feeds the window's cursor and size to the interface.
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/asset/embedded.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"

namespace engine {

struct DefaultPlugins {
    // Nothing: no window (the renderer then draws headless).
    std::optional<Window> primary_window = Window{};
    // The program's embedded files; the only source assets are read from.
    EmbeddedSource embedded;
    bool headless_renderer = false;
    bool render_validation = false;
    std::string pipeline_cache_file;  // where the renderer keeps the driver's pipeline cache; empty: nowhere

    void build(App& app) const;
};

// PreUpdate, after input is read and before the interface's pointer pass.
void feed_ui_from_window(Query<const Window&, With<PrimaryWindow>> windows, Res<ButtonInput<MouseButton>> buttons,
                         ResMut<UiPointerInput> pointer, ResMut<UiWindow> ui_window);

}  // namespace engine
