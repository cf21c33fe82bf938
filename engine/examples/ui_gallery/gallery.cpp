/*
 * Builds a wrapping grid of titled tiles and keeps its buttons and scroll list responsive. At
 * start-up the root node is spawned and handed to four tile groups, which fill it in call order.
 * The small helpers here create the child nodes such tiles consist of: plain blocks, numbered
 * blocks, labels and the tile frame itself. After that, two systems in `Update` react to input,
 * one recolouring buttons and the other moving the list.
 */
#include "gallery.hpp"

#include <algorithm>
#include <array>

#include "tiles.hpp"

namespace gallery {

// Wraps around after eight colours, so 8 gives the first one again.
Color swatch(int i) {
    static constexpr std::array<Color, 8> colors{
        Color::srgb(0.90f, 0.33f, 0.30f), Color::srgb(0.95f, 0.65f, 0.25f), Color::srgb(0.92f, 0.86f, 0.32f),
        Color::srgb(0.40f, 0.80f, 0.42f), Color::srgb(0.30f, 0.72f, 0.85f), Color::srgb(0.38f, 0.48f, 0.92f),
        Color::srgb(0.66f, 0.42f, 0.90f), Color::srgb(0.90f, 0.45f, 0.70f)};
    return colors[static_cast<std::size_t>(i) % colors.size()];
}

Entity block(World& world, Entity parent, const Node& style, Color color) {
    return child(world, parent, style, BackgroundColor{color});
}

// `style` is taken by value because its centring fields are overwritten here; a caller's own
// settings for them are lost. Numbers count from 1, so block 1 gets swatch 0 and block 9 repeats
// it.
Entity numbered(World& world, Entity parent, int number, Node style) {
    style.justify_content = JustifyContent::Center;
    style.align_items = AlignItems::Center;
    const Entity b = block(world, parent, style, swatch(number - 1));
    child(world, b, Node{}, text(std::to_string(number), 10.0f, Color::srgb(0.05f, 0.05f, 0.08f)));
    return b;
}

Entity label(World& world, Entity parent, std::string value, float size, Color color) {
    return child(world, parent, Node{}, text(std::move(value), size, color));
}

// Returns the content node under the title, not the framed tile, so children added to the result
// land below the title.
Entity tile(World& world, Entity grid, const std::string& title) {
    Node frame = column(4.0f);
    frame.width = px(176);
    frame.height = px(172);
    frame.padding = UiRect::all(px(6));
    const Entity t = child(world, grid, frame, BackgroundColor{Color::srgb(0.17f, 0.18f, 0.23f)},
                           BorderRadius::all(px(6)));
    label(world, t, title, 12.0f, Color::srgb(0.98f, 0.85f, 0.55f));
    Node content = column(4.0f);
    content.flex_grow = 1.0f;
    content.min_height = px(0);  // the demo takes what the title leaves
    return child(world, t, content);
}

Entity spawn_ui_gallery(World& world) {
    Node root;
    root.width = percent(100);
    root.height = percent(100);
    root.flex_wrap = FlexWrap::Wrap;
    root.align_content = AlignContent::Start;
    root.padding = UiRect::all(px(8));
    root.row_gap = root.column_gap = px(4);
    const Entity grid = world.spawn(root, BackgroundColor{Color::srgb(0.07f, 0.07f, 0.10f)}, Name("ui gallery"));
    layout_tiles(world, grid);
    look_tiles(world, grid);
    text_tiles(world, grid);
    stack_tiles(world, grid);
    return grid;
}

// The `Changed` filter limits the work to buttons whose interaction has just changed. A colour set
// elsewhere therefore stays until the next interaction change.
void gallery_button_colors(Query<const Interaction&, const GalleryButton&, Mut<BackgroundColor>, Changed<Interaction>> buttons) {
    for (auto [interaction, looks, background] : buttons) {
        const Color wanted = interaction == Interaction::Pressed ? looks.pressed
                             : interaction == Interaction::Hovered ? looks.hovered
                                                                   : looks.none;
        background.set_if_neq(BackgroundColor{wanted});
    }
}

void gallery_scroll(MessageReader<MouseWheel> wheel,
                    Query<Mut<ScrollPosition>, const ComputedNode&, With<GalleryScrollList>> lists) {
    float lines = 0.0f;
    // Adds up all wheel messages in lines, counting 16 pixels as one line: a pixel scroll of 32 is
    // 2 lines.
    for (const MouseWheel& w : wheel.read()) lines += w.unit == MouseScrollUnit::Line ? w.y : w.y / 16.0f;
    if (lines == 0.0f) return;
    for (auto [scroll, computed] : lists) {
        // The scrollable distance, converted from physical to logical pixels. Content 600 high in
        // a box of 400 at inverse scale 0.5 leaves 100; content that fits leaves 0, which pins the
        // offset to the top.
        const float room = std::max(0.0f, (computed.content_size.y - computed.size.y) * computed.inverse_scale_factor);
        // A positive wheel value lowers the offset and so moves back towards the start of the
        // list, 16 logical pixels a line.
        scroll->offset_y = std::clamp(scroll.read().offset_y - lines * 16.0f, 0.0f, room);
    }
}

void UiGalleryPlugin::build(App& app) const {
    app.add_systems(Startup, [](World& world) { spawn_ui_gallery(world); });
    app.add_systems(Update, gallery_button_colors, gallery_scroll);
}

}  // namespace gallery
