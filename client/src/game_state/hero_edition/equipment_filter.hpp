#pragma once

// The characteristic kinds that narrow the equipment grid.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "model/hero.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string_view>

namespace velmorin::game_state::hero_edition::equipment_filter {

// Kind indices; empty shows every piece.
struct EquipmentFilter {
    std::set<std::uint64_t> keys;
    bool operator==(const EquipmentFilter&) const = default;
};

struct EquipmentFilterContainer {};
struct EquipmentFilterButton {
    std::uint64_t key = 0;
};

struct FilterEntry {
    std::string_view label;
    std::uint64_t key;
};

// Health, Power and Healing first: the kinds players look for most.
inline constexpr std::array<FilterEntry, 10> filter_entries = {{
    {"Health", 3}, {"Power", 4}, {"Healing", 5}, {"PA", 0}, {"PM", 1}, {"PO", 2},
    {"Resistance", 6}, {"Blocking", 7}, {"Dodge", 8}, {"Invocation", 9},
}};

// Every key is the kind of one of the piece's bonuses; the hero's own pieces always pass.
bool equipment_passes(model::EquipmentId equipment, const EquipmentFilter& filter, const model::Hero& hero);

void reset_equipment_filter(engine::ResMut<EquipmentFilter> filter);

void handle_equipment_filter_interaction(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::Interaction&, const EquipmentFilterButton&,
                  engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>>
        buttons,
    engine::ResMut<EquipmentFilter> filter);

}  // namespace velmorin::game_state::hero_edition::equipment_filter
