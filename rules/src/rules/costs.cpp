/*
 * Prices heroes and squads in gold from the constant tables. squad_cost adds up hero_cost, which
 * adds the row price of what a hero lists. The sums go through saturating_add, and
 * squad_cost_limit is not applied here.
 */
#include "rules/costs.hpp"

#include "rules/detail/ability_table.hpp"
#include "rules/detail/equipment_table.hpp"
#include "rules/detail/saturate.hpp"

namespace rules {

std::uint16_t ability_gold_cost(model::AbilityId ability) { return detail::ability_row(ability).gold; }

std::uint16_t equipment_gold_cost(model::EquipmentId equipment) { return detail::equipment_row(equipment).gold; }

std::uint32_t hero_cost(const model::Hero& hero) {
    // A summon returns here, before its lists are read.
    if (hero.invocation) {
        return 0;
    }
    // With no equipment, LongShot and Jump give 500 + 200 + 150 = 850.
    std::uint32_t cost = hero_base_cost;
    for (model::EquipmentId equipment : hero.equipments) {
        cost = detail::saturating_add(cost, equipment_gold_cost(equipment));
    }
    for (model::AbilityId ability : hero.abilities) {
        cost = detail::saturating_add(cost, ability_gold_cost(ability));
    }
    return cost;
}

std::uint32_t squad_cost(std::span<const model::Hero> heroes) {
    std::uint32_t cost = 0;
    for (const model::Hero& hero : heroes) {
        cost = detail::saturating_add(cost, hero_cost(hero));
    }
    return cost;
}

}  // namespace rules
