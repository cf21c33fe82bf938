/*
 * Builds the parts of a text node: plain text, a localization key with its options, or both joined
 * with the key's English rendering.
 */
#include "game_state/playing/ui/ui_component/text.hpp"

#include <utility>

namespace velmorin::game_state::playing::ui {

std::tuple<engine::Node, engine::Text> ui_text(std::string text, float size, engine::Color color,
                                               const engine::Handle<engine::FontSource>& font) {
    return {engine::Node{}, engine::Text{.text = std::move(text), .font = font, .font_size = size, .color = color}};
}

common::LocalizedText ui_key(std::string key, std::optional<std::string> value, bool uppercase) {
    return common::LocalizedText{.key = std::move(key), .value = std::move(value), .uppercase = uppercase};
}

std::tuple<engine::Node, engine::Text, common::LocalizedText> ui_localized_text(
    common::LocalizedText localized, float size, engine::Color color, const engine::Handle<engine::FontSource>& font) {
    // The English text is rendered before localized is moved into the result. The node thus
    // carries both a string to draw at once and the key, value and case it was made from.
    std::string shown = common::render_localized_text(localized, common::Language::English);
    auto [node, text] = ui_text(std::move(shown), size, color, font);
    return {std::move(node), std::move(text), std::move(localized)};
}

}  // namespace velmorin::game_state::playing::ui
