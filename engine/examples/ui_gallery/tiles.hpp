#pragma once
// Small helpers the gallery's tiles are built with.
#include <string>
#include <utility>

#include "engine/ecs/ecs.hpp"
#include "engine/render/color.hpp"
#include "engine/ui/ui_plugin.hpp"

namespace gallery {

using namespace engine;

template <class... C>
Entity child(World& world, Entity parent, const Node& style, C&&... extra) {
    return world.spawn(style, std::forward<C>(extra)..., Parent{parent});
}

inline Node sized(Val width, Val height) {
    Node n;
    n.width = width;
    n.height = height;
    return n;
}

inline Node row(float gap = 4.0f) {
    Node n;
    n.flex_direction = FlexDirection::Row;
    n.column_gap = n.row_gap = px(gap);
    return n;
}

inline Node column(float gap = 4.0f) {
    Node n = row(gap);
    n.flex_direction = FlexDirection::Column;
    return n;
}

// A tile's strip: full width, fixed height, a darker backdrop so that spacing shows.
inline Node strip(float height) {
    Node n = row(2.0f);
    n.width = percent(100);
    n.height = px(height);
    return n;
}

inline Text text(std::string value, float size, Color color = Color::srgb(0.92f, 0.92f, 0.95f)) {
    Text t;
    t.text = std::move(value);
    t.font_size = size;
    t.color = color;
    return t;
}

// Distinct hues for numbered blocks.
Color swatch(int i);
inline const Color kStripColor = Color::srgb(0.10f, 0.11f, 0.15f);

Entity block(World& world, Entity parent, const Node& style, Color color);
// A block with its number centred, so that order and direction read at a glance.
Entity numbered(World& world, Entity parent, int number, Node style);
Entity label(World& world, Entity parent, std::string value, float size = 10.0f, Color color = Color::srgb(0.8f, 0.8f, 0.85f));

// The tiles, in screen order; each fills the content node of its tile.
void layout_tiles(World& world, Entity grid);
void look_tiles(World& world, Entity grid);
void text_tiles(World& world, Entity grid);
void stack_tiles(World& world, Entity grid);

// A labelled tile in the grid; returns the node the tile's demo goes into.
Entity tile(World& world, Entity grid, const std::string& title);

}  // namespace gallery
