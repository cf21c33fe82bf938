#pragma once

#include <cstdint>
#include <span>

#include "model/hero.hpp"
#include "model/identifiers.hpp"

namespace rules {

// The most gold a squad may cost to be played.
inline constexpr std::uint32_t squad_cost_limit = 10000;

inline constexpr std::uint32_t hero_base_cost = 500;

std::uint16_t ability_gold_cost(model::AbilityId ability);
std::uint16_t equipment_gold_cost(model::EquipmentId equipment);

// A summon costs nothing; a hero its base cost plus every piece of equipment and
// every ability it lists, repeats included.
std::uint32_t hero_cost(const model::Hero& hero);
std::uint32_t squad_cost(std::span<const model::Hero> heroes);

}  // namespace rules
