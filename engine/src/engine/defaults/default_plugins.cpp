/*
 * Assembles the engine's standard plugins in a fixed order and supplies the system that copies the
 * window's cursor, mouse button and size into the interface's resources. Without a primary window,
 * WindowPlugin and that system are left out and the renderer runs headless; the other plugins are
 * added just the same.
 */
#include "engine/defaults/default_plugins.hpp"

#include "engine/animation/player.hpp"
#include "engine/defaults/file_loaders.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/audio/audio.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/input/input.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"

namespace engine {

void feed_ui_from_window(Query<const Window&, With<PrimaryWindow>> windows, Res<ButtonInput<MouseButton>> buttons,
                         ResMut<UiPointerInput> pointer, ResMut<UiWindow> ui_window) {
    // Built afresh and stored even when no window matches, so the cursor of an earlier run does
    // not linger.
    UiPointerInput next;
    next.primary_pressed = buttons->pressed(MouseButton::Left);
    next.primary_just_pressed = buttons->just_pressed(MouseButton::Left);
    for (auto [window] : windows) {
        next.cursor_physical = window.physical_cursor_position();
        UiWindow size{{float(window.resolution.physical_width), float(window.resolution.physical_height)},
                      window.resolution.scale()};
        // Assigning through ResMut marks the resource changed even for an equal value. Comparing
        // through read(), which does not mark, lets a change of UiWindow mean a real change of
        // size or scale.
        if (ui_window.read().physical_size != size.physical_size || ui_window.read().scale_factor != size.scale_factor)
            *ui_window = size;
    }
    *pointer = next;
}

void DefaultPlugins::build(App& app) const {
    app.add_plugin(TimePlugin{});
    app.add_plugin(TransformPlugin{});
    app.add_plugin(VisibilityPlugin{});
    app.add_plugin(InputPlugin{});
    if (primary_window) {
        app.add_plugin(WindowPlugin{primary_window});
    }
    // The embedded files replace any other source, before the server exists.
    app.insert_resource(embedded);
    app.add_plugin(AssetPlugin{});
    app.add_plugin(AudioPlugin{});
    app.add_plugin(FileLoadersPlugin{});
    app.add_plugin(GltfPlugin{});
    app.add_plugin(AnimationPlugin{});
    RenderPlugin render;
    // A missing window forces headless drawing, whatever the flag says.
    render.headless = headless_renderer || !primary_window;
    render.validation = render_validation;
    render.pipeline_cache_file = pipeline_cache_file;
    app.add_plugin(render);
    app.add_plugin(UiPlugin{});
    app.add_plugin(PickingPlugin{});
    if (primary_window) {
        // The order lets the interface's button pass see this frame's input.
        app.add_systems(PreUpdate,
                        system<feed_ui_from_window>().after(InputSet::Read).before<ui_add_button_interaction>());
    }
}

}  // namespace engine
