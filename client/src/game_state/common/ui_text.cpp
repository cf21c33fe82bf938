/*
 * Builds the component tuples for text nodes, the localized kind on top of the plain one. The
 * localized text is rendered in English at once, and its key travels along as a component from
 * which it can be rendered again.
 */
#include "game_state/common/ui_text.hpp"

#include <utility>

namespace velmorin::game_state::common {

std::tuple<engine::Node, engine::Text> ui_text(std::string text, float size, engine::Color color,
                                               const engine::Handle<engine::FontSource>& font) {
    return {engine::Node{}, engine::Text{.text = std::move(text), .font = font, .font_size = size, .color = color}};
}

LocalizedText ui_key(std::string key, std::optional<std::string> value, bool uppercase) {
    return LocalizedText{.key = std::move(key), .value = std::move(value), .uppercase = uppercase};
}

std::tuple<engine::Node, engine::Text, LocalizedText> ui_localized_text(
    LocalizedText localized, float size, engine::Color color, const engine::Handle<engine::FontSource>& font) {
    // Must come before `localized` is moved into the result, which leaves its strings unspecified.
    std::string shown = render_localized_text(localized, Language::English);
    auto [node, text] = ui_text(std::move(shown), size, color, font);
    return {std::move(node), std::move(text), std::move(localized)};
}

}  // namespace velmorin::game_state::common
