#pragma once

// The menus' shared look: text nodes in the interface font, boxes and the
// buttons' hover colours, in the palette's colours.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/palette.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace velmorin::game_state::common {

// A text node in the menu look that follows the language; the key is its English text.
std::tuple<engine::Node, engine::Text, LocalizedText> menu_localized_text(
    std::string english, float size, const engine::Handle<engine::FontSource>& font);
engine::Text menu_text(std::string text, float size, const engine::Handle<engine::FontSource>& font);

// The node with its content centred both ways.
engine::Node centred(engine::Node node);
// A node of that size whose content is centred both ways.
engine::Node menu_centred_box(engine::Val width, engine::Val height);
// The whole window, children in a centred column.
engine::Node menu_screen_root();
// The interface font, or the built-in one before the assets exist.
const engine::Handle<engine::FontSource>& menu_font(const std::optional<engine::Res<AssetsResource>>& assets);

// Hover and rest backgrounds of a menu button; true when it was just pressed.
bool react_to_interaction(engine::Interaction interaction, engine::Mut<engine::BackgroundColor>& background);

}  // namespace velmorin::game_state::common
