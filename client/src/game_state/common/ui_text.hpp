#pragma once
// Text nodes of the interface in one font and weight, with the English text
// shown until the localization rewrites it: the battle interface and the
// game-over screen draw their texts with these.
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/text/font_source.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/localization/localization.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace velmorin::game_state::common {

std::tuple<engine::Node, engine::Text> ui_text(std::string text, float size, engine::Color color,
                                               const engine::Handle<engine::FontSource>& font);

// The key is the English text; `value` fills its "{value}".
LocalizedText ui_key(std::string key, std::optional<std::string> value = std::nullopt, bool uppercase = false);

std::tuple<engine::Node, engine::Text, LocalizedText> ui_localized_text(
    LocalizedText localized, float size, engine::Color color, const engine::Handle<engine::FontSource>& font);

}  // namespace velmorin::game_state::common
