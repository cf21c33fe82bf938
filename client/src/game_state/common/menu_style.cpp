/*
 * Small builders for the menus' nodes, which return components for the caller to spawn, and the
 * shared colour reaction of their buttons. The box and root builders rest on one centring helper,
 * and localized text goes through the plain text builder.
 */
#include "game_state/common/menu_style.hpp"

#include <utility>

namespace velmorin::game_state::common {

std::tuple<engine::Node, engine::Text, LocalizedText> menu_localized_text(
    std::string english, float size, const engine::Handle<engine::FontSource>& font) {
    // Splits the string into the English text shown at first and the component from which later
    // renderings are made.
    auto [shown, localized] = make_localized_text(std::move(english));
    return {engine::Node{}, menu_text(std::move(shown), size, font), std::move(localized)};
}

engine::Text menu_text(std::string text, float size, const engine::Handle<engine::FontSource>& font) {
    return engine::Text{.text = std::move(text), .font = font, .font_size = size, .color = menu_text_color};
}

engine::Node centred(engine::Node node) {
    node.justify_content = engine::JustifyContent::Center;
    node.align_items = engine::AlignItems::Center;
    return node;
}

engine::Node menu_centred_box(engine::Val width, engine::Val height) {
    return centred(engine::Node{.width = width, .height = height});
}

engine::Node menu_screen_root() {
    engine::Node root = menu_centred_box(engine::percent(100.0f), engine::percent(100.0f));
    // Centring works on both axes, so turning the direction into a column keeps the children
    // centred.
    root.flex_direction = engine::FlexDirection::Column;
    return root;
}

const engine::Handle<engine::FontSource>& menu_font(const std::optional<engine::Res<AssetsResource>>& assets) {
    // Static, so that the returned reference outlives the call.
    static const AssetsResource no_assets{};
    return assets ? (*assets)->font : no_assets.font;
}

// The background is written only on hover and rest. A press leaves the colour as it was and is
// reported to the caller, who acts on it.
bool react_to_interaction(engine::Interaction interaction, engine::Mut<engine::BackgroundColor>& background) {
    switch (interaction) {
        case engine::Interaction::Hovered:
            background->color = menu_button_hover_color;
            return false;
        case engine::Interaction::None:
            background->color = menu_button_rest_color;
            return false;
        case engine::Interaction::Pressed:
            return true;
    }
    return false;
}

}  // namespace velmorin::game_state::common
