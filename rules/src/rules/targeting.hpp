#pragma once

#include <cstdint>
#include <span>

#include "model/ability_effect.hpp"
#include "model/board_position.hpp"
#include "model/effect_parameters.hpp"
#include "model/hero.hpp"
#include "model/identifiers.hpp"

namespace rules {

// |a.i - b.i| + |a.j - b.j|, saturating at the top of the range.
std::uint64_t distance(model::BoardPosition a, model::BoardPosition b);

// Whether `cell` lies in the area `shape` of an ability aimed at `centre` by a
// caster standing on `caster`.
bool is_in_area(model::BoardPosition cell, model::BoardPosition centre, const model::AreaShape& shape,
                model::BoardPosition caster);

// Whether a caster on `caster` may aim `ability` at `target`: reach with the PO
// bonus, constraints, and line of sight past `blockers`. `hero` and `effects`
// are the caster's.
bool is_in_reach(model::BoardPosition target, model::BoardPosition caster, const model::Hero& hero,
                 model::AbilityId ability, std::span<const model::AbilityEffect> effects,
                 std::span<const model::BoardPosition> blockers);

// Whether the effects carry the state that forbids being targeted.
bool is_untargetable(std::span<const model::AbilityEffect> effects);

}  // namespace rules
