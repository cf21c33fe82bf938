/*
 * Decides which pieces the equipment grid shows and lets the filter buttons change that choice.
 * The chosen keys live in the EquipmentFilter resource; a press alters the set and marks the
 * button to match, while the grid rebuilds on the changed resource.
 */
#include "game_state/hero_edition/equipment_filter.hpp"

#include "game_state/hero_edition/plugin.hpp"
#include "rules/characteristics.hpp"

#include <algorithm>

namespace velmorin::game_state::hero_edition::equipment_filter {

// Keys combine with "and": for keys 3 and 7 a piece with bonus kinds 3, 7 and 8 passes, while one
// with only kind 3 fails unless worn.
bool equipment_passes(model::EquipmentId equipment, const EquipmentFilter& filter, const model::Hero& hero) {
    if (filter.keys.empty()) return true;
    if (std::ranges::find(hero.equipments, equipment) != hero.equipments.end()) return true;
    const std::vector<model::Characteristic> bonuses = rules::equipment_modifiers(equipment);
    return std::ranges::all_of(filter.keys, [&](std::uint64_t key) {
        return std::ranges::any_of(bonuses, [&](const model::Characteristic& bonus) {
            return static_cast<std::uint64_t>(bonus.kind) == key;
        });
    });
}

// Filter buttons are spawned unselected, so keys left from an earlier visit would filter with no
// button showing it.
void reset_equipment_filter(engine::ResMut<EquipmentFilter> filter) {
    // Taking write access marks the filter changed, so the grid rebuilds on entry.
    filter.set_changed();
    if (!filter.read().keys.empty()) filter->keys.clear();
}

void handle_equipment_filter_interaction(
    engine::Commands commands,
    engine::Query<engine::Entity, const engine::Interaction&, const EquipmentFilterButton&,
                  engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>>
        buttons,
    engine::ResMut<EquipmentFilter> filter) {
    for (auto [entity, interaction, button, background] : buttons) {
        if (interaction != engine::Interaction::Pressed) continue;
        // erase reports whether the key was there, so one call both tests and removes it.
        if (filter->keys.erase(button.key) > 0) {
            commands.entity(entity).remove<ButtonSelected>();
            background->color = hovered_color;
        } else {
            filter->keys.insert(button.key);
            commands.entity(entity).insert(ButtonSelected{});
            background->color = selected_color;
        }
    }
}

}  // namespace velmorin::game_state::hero_edition::equipment_filter
