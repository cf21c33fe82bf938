#pragma once
// The tooltip over an ability button: reach, effects and casting
// constraints; shown while the button is hovered or pressed.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "model/identifiers.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::character_ability_tooltip {

struct UiAbilityTooltip {};

// "5 - 9".
std::string reach_text(model::AbilityId ability);

void spawn_ability_tooltip(engine::ChildSpawner& button, const common::AssetsResource& assets, model::AbilityId ability);

// The hovered ability's tooltip.
void register_character_ability_tooltip(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_ability_tooltip
