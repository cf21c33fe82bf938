/*
 * Assembles the gallery application from engine plugins and switches between two setups. A
 * headless run adds no window and gives the interface a fixed size from the options; otherwise a
 * window is created and feeds size and pointer to the interface. Escape ends the application.
 */
#include "engine/defaults/default_plugins.hpp"
#include "gallery.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

namespace gallery {

using namespace engine;

namespace {

void close_on_escape(Res<ButtonInput<KeyCode>> keys, MessageWriter<AppExit> exit) {
    if (keys->just_pressed(KeyCode::Escape)) exit.write(AppExit::success());
}

}  // namespace

void add_gallery_app(App& app, const GalleryAppOptions& options) {
    app.add_plugin(MinimalPlugins{});
    app.add_plugin(InputPlugin{});
    if (!options.headless) {
        WindowPlugin window;
        window.primary_window->title = "Velmorin interface gallery";
        window.primary_window->mode = options.windowed ? WindowMode::Windowed : WindowMode::BorderlessFullscreen;
        app.add_plugin(window);
    }
    RenderPlugin render;
    render.headless = options.headless;
    render.width = options.width;
    render.height = options.height;
    render.validation = options.validation;
    app.add_plugin(render);
    app.add_plugin(UiPlugin{});
    app.add_plugin(UiGalleryPlugin{});
    app.insert_resource(ClearColor{Color::black()});
    app.add_systems(Update, close_on_escape);
    if (options.headless) {
        app.insert_resource(UiWindow{{float(options.width), float(options.height)}, 1.0f});
    } else {
        // The order matters within a frame: input is read first, then copied to the interface,
        // then buttons react. Fed later, buttons would respond to the previous frame's pointer.
        app.add_systems(PreUpdate, system<feed_ui_from_window>().after(InputSet::Read).before<ui_add_button_interaction>());
    }
}

}  // namespace gallery
