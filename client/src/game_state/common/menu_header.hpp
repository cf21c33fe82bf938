#pragma once

// The gold-framed title bar at the top of the squad and hero screens.

#include "engine/ecs/ecs.hpp"
#include "engine/asset/assets.hpp"
#include "engine/text/font_source.hpp"
#include "game_state/common/assets_resource.hpp"

#include <optional>

#include <string>

namespace velmorin::game_state::common {

// The loaded assets, or empty handles where a screen runs without them.
const AssetsResource& menu_assets(const std::optional<engine::Res<AssetsResource>>& assets);

// The title follows the language: a title holding a squad's name matches the
// table's "Squad {value}" and only the fixed words are translated.
void spawn_menu_header(engine::Commands& commands, const engine::Handle<engine::FontSource>& font, std::string title);

}  // namespace velmorin::game_state::common
