#pragma once
// Text nodes of the battle interface: one font, one weight, and the English
// text shown until the localization rewrites it.
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/text/font_source.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/localization/localization.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace velmorin::game_state::playing::ui {

std::tuple<engine::Node, engine::Text> ui_text(std::string text, float size, engine::Color color,
                                               const engine::Handle<engine::FontSource>& font);

// The key is the English text; `value` fills its "{value}".
common::LocalizedText ui_key(std::string key, std::optional<std::string> value = std::nullopt,
                             bool uppercase = false);

std::tuple<engine::Node, engine::Text, common::LocalizedText> ui_localized_text(
    common::LocalizedText localized, float size, engine::Color color, const engine::Handle<engine::FontSource>& font);

// For images and labels the pointer should go through, to the button or the board.
inline std::tuple<engine::Pickable, engine::FocusPolicy> pass_through() {
    return {engine::Pickable::ignore(), engine::FocusPolicy::Pass};
}

}  // namespace velmorin::game_state::playing::ui
