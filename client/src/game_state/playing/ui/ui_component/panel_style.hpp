#pragma once
// Colours and small node helpers every hero panel shares.
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/text/font_source.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/palette.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace velmorin::game_state::playing::ui::ui_component::panel_style {

inline constexpr engine::Color light_text_color = common::menu_text_color;
inline constexpr engine::Color idle_color = common::menu_button_rest_color;
inline constexpr engine::Color hovered_color = common::menu_button_hover_color;
inline constexpr engine::Color current_color = common::selected_color;
inline constexpr engine::Color pressed_color = engine::Color::srgb(0.35f, 0.75f, 0.35f, 1.0f);
inline constexpr engine::Color ability_blue = engine::Color::srgb(73.0f / 255.0f, 97.0f / 255.0f, 129.0f / 255.0f, 1.0f);
inline constexpr engine::Color ability_hovered_blue =
    engine::Color::srgb(103.0f / 255.0f, 127.0f / 255.0f, 159.0f / 255.0f, 1.0f);
inline constexpr engine::Color move_green = engine::Color::srgb(0.1f, 0.25f, 0.1f, 1.0f);
inline constexpr engine::Color warning_red = engine::Color::srgb(1.0f, 30.0f / 255.0f, 54.0f / 255.0f, 1.0f);
inline constexpr engine::Color ready_green = engine::Color::srgb(56.0f / 255.0f, 165.0f / 255.0f, 54.0f / 255.0f, 1.0f);
using common::gold_border_color;
inline constexpr engine::Color portrait_border_color = common::with_alpha(gold_border_color, 0.6f);
using common::dark_panel_color;
inline constexpr engine::Color tooltip_color = engine::Color::srgb(0.05f, 0.05f, 0.08f, 0.95f);

// How far a colour stands out from another, from 1 (alike) to 21 (black on white).
inline float contrast_ratio(engine::Color a, engine::Color b) {
    const auto luminance = [](engine::Color c) {
        const glm::vec4 l = engine::to_linear(c);
        return 0.2126f * l.r + 0.7152f * l.g + 0.0722f * l.b;
    };
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Small text on a dark panel: its colour lifted toward white, keeping its hue,
// just enough to stand out 4.5 to 1; a colour that already does is kept.
inline engine::Color legible_on(engine::Color text, engine::Color background) {
    const glm::vec4 c = engine::to_srgb(text);
    for (int step = 0; step <= 20; ++step) {
        const float t = float(step) / 20.0f;
        const engine::Color lifted =
            step == 0 ? text : engine::Color::srgb(c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a);
        if (contrast_ratio(lifted, background) >= 4.5f) return lifted;
    }
    return engine::Color::srgb(1.0f, 1.0f, 1.0f, c.a);
}

// Floating layers draw above the rest of the interface.
inline constexpr int floating_layer = 100;

// A portrait's frame takes the height its card leaves and centres the image in it.
inline engine::Node portrait_frame_node(float border) {
    return engine::Node{.overflow = engine::Overflow::clip(),
                        .min_height = engine::px(0.0f),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center,
                        .border = engine::UiRect::all(engine::px(border)),
                        .flex_grow = 1.0f,
                        .flex_basis = engine::px(0.0f)};
}

inline engine::Node portrait_node() {
    return engine::Node{.height = engine::percent(92.0f), .max_width = engine::percent(92.0f)};
}

inline engine::Text panel_text(std::string text, float size, const engine::Handle<engine::FontSource>& font,
                               engine::Color color = light_text_color) {
    return engine::Text{.text = std::move(text), .font = font, .font_size = size, .color = color};
}

inline engine::Node sized_node(engine::Val width, engine::Val height) {
    return engine::Node{.width = width, .height = height};
}

}  // namespace velmorin::game_state::playing::ui::ui_component::panel_style
