#pragma once

// The gold-framed title bar at the top of the squad and hero screens.

#include "engine/ecs/ecs.hpp"
#include "engine/asset/assets.hpp"
#include "engine/text/font_source.hpp"

#include <string>

namespace velmorin::game_state::common {

// The title follows the language: a title holding a squad's name matches the
// table's "Squad {value}" and only the fixed words are translated.
void spawn_menu_header(engine::Commands& commands, const engine::Handle<engine::FontSource>& font, std::string title);

}  // namespace velmorin::game_state::common
