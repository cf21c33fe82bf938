#pragma once

// The localization of the interface's own text nodes.

#include "game_state/common/localization/localization_system.hpp"
#include "engine/ui/visual.hpp"

namespace velmorin::game_state::common {

template <>
struct TextAccess<engine::Text> {
    static const std::string& get(const engine::Text& text) { return text.text; }
    static void set(engine::Text& text, std::string value) { text.text = std::move(value); }
};

using LocalizationPlugin = LocalizationPluginFor<engine::Text>;

}  // namespace velmorin::game_state::common
