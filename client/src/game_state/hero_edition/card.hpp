#pragma once

// The edited hero's card, and the tooltip that follows the pointer over the
// class, ability and equipment buttons.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/tree.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/hero_card_lines.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/hero_edition/ability.hpp"
#include "game_state/hero_edition/class.hpp"
#include "game_state/hero_edition/equipment.hpp"
#include "game_state/hero_edition/plugin.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace velmorin::game_state::hero_edition {

// ---- Tooltip ----

engine::Entity spawn_tooltip_line(engine::Commands& commands, const engine::Handle<engine::FontSource>& font,
                                  std::pair<std::string, common::LocalizedText> text);
engine::Entity spawn_tooltip_cost_line(engine::Commands& commands, const common::AssetsResource& assets,
                                       std::uint16_t cost, engine::Color color);

// The lines of one item, spawned in order under the tooltip.
struct TooltipLine {
    std::pair<std::string, common::LocalizedText> text;
    std::optional<std::uint16_t> cost;  // a cost line instead of a text
    engine::Color cost_color = light_text_color;
};
void refill_tooltip(engine::Commands& commands, engine::Entity tooltip, const common::AssetsResource& assets,
                    std::vector<TooltipLine> lines);

// Top-left corner in logical pixels, beside the cursor and inside the window.
glm::vec2 tooltip_position(glm::vec2 cursor, glm::vec2 window, glm::vec2 tooltip);

}  // namespace velmorin::game_state::hero_edition

namespace velmorin::game_state::hero_edition::card {

using common::CardLine;
using common::difference_text;
using common::hero_card_lines;

void handle_build_hero_card(engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
                            std::optional<engine::Res<common::AssetsResource>> assets,
                            engine::Query<engine::Entity, engine::Ref<HeroCardContainer>> containers);

void handle_hero_tooltip(
    engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
    engine::Query<engine::Mut<engine::Node>, engine::Mut<engine::NodeVisibility>, const engine::ComputedNode*,
                  engine::With<HeroTooltip>>
        tooltips,
    engine::Query<const engine::Interaction&, engine::Or<engine::With<class_::ButtonClass>, engine::With<ability::ButtonAbility>,
                                                        engine::With<equipment::ButtonEquipment>>>
        buttons);

}  // namespace velmorin::game_state::hero_edition::card
