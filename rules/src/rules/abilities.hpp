#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/ability_effect.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"
#include "rules/constraint.hpp"

namespace rules {

struct AbilityReach {
    std::uint8_t minimum = 0;
    std::uint8_t maximum = 0;
    bool operator==(const AbilityReach&) const = default;
};

// The points an ability consumes (today always one PA entry).
std::vector<model::Characteristic> ability_activation_cost(model::AbilityId ability);

AbilityReach ability_reach(model::AbilityId ability);

// Turns before the ability can be cast again; absent for abilities without one.
std::optional<std::uint8_t> ability_cooldown(model::AbilityId ability);

// Whether the character may cast the ability now: not silenced, and the points
// left this turn cover the activation cost.
bool can_cast_ability(const model::Hero& hero, model::AbilityId ability, std::span<const model::Characteristic> spent,
                      std::span<const model::AbilityEffect> effects);

// Absent for abilities without constraints; callers treat it as empty.
std::optional<std::vector<AbilityConstraint>> ability_constraints(model::AbilityId ability);

// True when the ability carries the constraint.
bool has_constraint(model::AbilityId ability, AbilityConstraint constraint);

// A fresh list of the ability's effects, in definition order.
std::vector<model::AbilityEffect> ability_effects(model::AbilityId ability);

}  // namespace rules
