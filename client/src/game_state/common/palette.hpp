#pragma once
// The interface's shared colours (sRGB), each under the name of its role: the
// three golds are three colours, not three shades of one.
#include "engine/render/color.hpp"

namespace velmorin::game_state::common {

// Light text, and a dark button at rest and hovered, on every screen.
inline constexpr engine::Color menu_text_color = engine::Color::srgb(0.90f, 0.91f, 0.92f, 1.0f);
inline constexpr engine::Color menu_button_rest_color = engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f);
inline constexpr engine::Color menu_button_hover_color = engine::Color::srgb(0.20f, 0.22f, 0.25f, 1.0f);

// What is selected, chosen or current.
inline constexpr engine::Color selected_color = engine::Color::srgb(0.25f, 0.85f, 0.25f, 1.0f);
// A cost above its limit.
inline constexpr engine::Color over_limit_color = engine::Color::srgb(1.0f, 0.15f, 0.15f, 1.0f);
// Behind portraits, bars and characteristics.
inline constexpr engine::Color dark_panel_color = engine::Color::srgb(0.045f, 0.05f, 0.065f, 1.0f);

// The frames and accents of the menus, the editors' cards and the add-hero cards.
inline constexpr engine::Color gold_border_color = engine::Color::srgb(0.72f, 0.6f, 0.32f, 1.0f);
// Gold amounts: costs and counts.
inline constexpr engine::Color gold_amount_color = engine::Color::srgb(0.5f, 0.5f, 0.1f, 1.0f);
// The battle interface's accent: the players' gold and the turn's forecast.
inline constexpr engine::Color battle_gold_color = engine::Color::srgb(1.0f, 0.85f, 0.35f, 1.0f);

constexpr engine::Color with_alpha(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
}

}  // namespace velmorin::game_state::common
