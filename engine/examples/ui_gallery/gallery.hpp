#pragma once
// The interface gallery: one screen of labelled tiles, each showing one feature of the interface layer
// (flex layout, sizes, looks, text, clipping, z order, transforms, buttons). Shared by the example program
// and its tests.
#include <cstdint>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/render/color.hpp"
#include "engine/ui/ui_plugin.hpp"

namespace gallery {

// The three looks of a gallery button; its background follows its interaction state.
struct GalleryButton {
    engine::Color none;
    engine::Color hovered;
    engine::Color pressed;
};

// The clipped list that the mouse wheel scrolls.
struct GalleryScrollList {};

// Spawns the gallery's nodes; returns the root. Needs the `Assets<Image>` store for the image tile.
engine::Entity spawn_ui_gallery(engine::World& world);

void gallery_button_colors(engine::Query<const engine::Interaction&, const GalleryButton&, engine::Mut<engine::BackgroundColor>,
                                         engine::Changed<engine::Interaction>> buttons);
// Scrolls the list by the wheel's lines, kept within its content.
void gallery_scroll(engine::MessageReader<engine::MouseWheel> wheel,
                    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<GalleryScrollList>> lists);

// The gallery's systems; add after `UiPlugin` (and `InputPlugin` for the wheel). Spawns the gallery at start-up.
struct UiGalleryPlugin {
    void build(engine::App& app) const;
};

struct GalleryAppOptions {
    bool headless = false;   // draw offscreen; no window, no pointer unless `UiPointerInput` is set by hand
    bool windowed = false;   // a window instead of borderless full screen
    bool validation = false;
    std::uint32_t width = 1280, height = 720;  // the headless image
};

// Everything the gallery program runs with: clocks, input, window, renderer, interface and the gallery.
void add_gallery_app(engine::App& app, const GalleryAppOptions& options);

}  // namespace gallery
