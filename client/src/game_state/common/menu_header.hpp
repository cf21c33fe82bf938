#pragma once

// The gold-framed title bar at the top of the squad and hero screens.

#include "engine/ecs/ecs.hpp"
#include "engine/asset/assets.hpp"
#include "engine/text/font_source.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"

#include <optional>

namespace velmorin::game_state::common {

// The loaded assets, or empty handles where a screen runs without them.
const AssetsResource& menu_assets(const std::optional<engine::Res<AssetsResource>>& assets);

// The title follows the language. A title that names a squad or a hero comes
// built from its own template with the name as its value ("Squad {value}"):
// guessed back from the joined text, a name ending in a word of the table
// ("Raw Power") would have that word translated instead.
void spawn_menu_header(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                       LocalizedText title);

}  // namespace velmorin::game_state::common
