#pragma once

// The equipment grid: every piece that passes the filter, cheapest first, at
// most six worn; and its scrolling.

#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/tree.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/equipment_icons.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/hero_edition/equipment_filter.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "model/hero.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmorin::game_state::hero_edition::equipment {

inline constexpr std::size_t equipment_limit = 6;

struct ButtonEquipment {
    model::EquipmentId equipment = model::EquipmentId{};
};

// Every piece by gold cost; equal costs keep their declaration order.
std::vector<model::EquipmentId> equipment_by_cost();

// "n / 6" and its colour, red from the limit on.
std::pair<std::string, engine::Color> count_text(std::size_t worn);

// Puts the piece on or takes one of it off; false when the limit refused it.
bool toggle_equipment(model::Hero& hero, model::EquipmentId equipment, bool worn);

// ---- Scrolling, in logical pixels except V and C (physical) ----

struct GridMeasure {
    float visible = 0.0f;  // V
    float content = 0.0f;  // C
    float inverse_scale = 1.0f;  // k
};
float wheel_step(const engine::MouseWheel& wheel);
float wheel_offset(float offset, float step, const GridMeasure& grid);
bool grid_scrollable(const GridMeasure& grid);
float dragged_offset(float offset, float delta, const GridMeasure& grid);
// Thumb height and top, percent of the track.
std::pair<float, float> thumb_geometry(float offset, const GridMeasure& grid);

struct BuiltEquipment {
    std::size_t worn = 0;
};

void handle_build_equipment(
    engine::Commands commands, std::optional<engine::Res<common::SquadsResource>> squads,
    std::optional<engine::Res<common::AssetsResource>> assets,
    std::optional<engine::Res<common::EquipmentIcons>> icons,
    std::optional<engine::Res<equipment_filter::EquipmentFilter>> filter,
    engine::Query<engine::Entity, engine::Ref<EquipmentContainer>> containers,
    engine::Query<engine::Mut<engine::Text>, engine::With<EquipmentCountText>> counts,
    engine::Local<BuiltEquipment> built);

void handle_equipment_interaction(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, const ButtonEquipment&, const ButtonSelected*,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Entity, engine::With<DetailsContainer>> tooltips,
    std::optional<engine::Res<common::AssetsResource>> assets,
    std::optional<engine::ResMut<common::SquadsResource>> squads);

void handle_equipment_scroll(engine::MessageReader<engine::MouseWheel> wheels,
                             engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&,
                                           engine::With<EquipmentContainer>>
                                 grids);

void handle_equipment_scrollbar(
    engine::MessageReader<engine::MouseMotion> motions,
    engine::Query<engine::Mut<engine::ScrollPosition>, const engine::ComputedNode&, engine::With<EquipmentContainer>>
        grids,
    engine::Query<engine::Mut<engine::Node>, engine::With<ScrollTrack>, engine::Without<ScrollThumb>> tracks,
    engine::Query<engine::Mut<engine::Node>, const engine::Interaction&, engine::With<ScrollThumb>,
                  engine::Without<ScrollTrack>>
        thumbs);

}  // namespace velmorin::game_state::hero_edition::equipment
