/*
 * Answers the geometric questions behind aiming: how far apart two cells are, which cells an area
 * covers, and whether an ability can be aimed at a cell. is_in_area picks one test per shape,
 * combining the distance with the side of the centre that faces away from the caster. is_in_reach
 * first settles the reach, then applies the tests on the target, and only then walks the blockers
 * for line of sight. Everything is integer arithmetic with no stored state, so a result depends
 * only on the arguments.
 */
#include "rules/targeting.hpp"

#include <algorithm>

#include "rules/abilities.hpp"
#include "rules/characteristics.hpp"
#include "rules/detail/saturate.hpp"

namespace rules {

namespace {

using detail::Wide;
using model::AbilityEffect;
using model::AreaShape;
using model::BoardPosition;

// Coordinates are unsigned 64-bit; every difference is taken in a wider signed
// type so that cells near 0 or near the top never wrap.
struct Offset {
    Wide i = 0;
    Wide j = 0;
};

Offset offset(BoardPosition from, BoardPosition to) {
    return {static_cast<Wide>(to.i) - static_cast<Wide>(from.i), static_cast<Wide>(to.j) - static_cast<Wide>(from.j)};
}

Wide sign(Wide value) { return (value > 0) - (value < 0); }

// Keeps the half of the board beyond the centre as seen by the caster, the centre's own row
// included. The i axis decides first, so a diagonal caster at (5,3) aiming at (3,4) gets the cells
// with i <= 3, whatever their j. A caster standing on the centre has no direction and gets no
// cell.
bool in_front(BoardPosition cell, BoardPosition centre, BoardPosition caster) {
    if (caster.i > centre.i) return cell.i <= centre.i;
    if (caster.i < centre.i) return cell.i >= centre.i;
    if (caster.j > centre.j) return cell.j <= centre.j;
    if (caster.j < centre.j) return cell.j >= centre.j;
    return false;
}

// The line starts on the centre and runs away from the caster. With the caster at (2,5), the
// centre at (4,5) and size 3, steps 0, 1 and 2 give i = 4, 5 and 6. Size 0 covers nothing.
bool in_front_line(BoardPosition cell, BoardPosition centre, BoardPosition caster, std::uint32_t size) {
    const Offset along = offset(centre, cell);
    Wide step = 0;
    if (caster.i != centre.i) {
        if (cell.j != centre.j) return false;
        step = caster.i < centre.i ? along.i : -along.i;
    } else if (caster.j != centre.j) {
        if (cell.i != centre.i) return false;
        step = caster.j < centre.j ? along.j : -along.j;
    } else {
        return false;
    }
    return step >= 0 && step < size;
}

bool on_the_way(BoardPosition cell, BoardPosition centre, BoardPosition caster) {
    const Offset to_cell = offset(caster, cell);
    if (caster == centre) {
        // With no path there is no direction, so a single fixed neighbour, one step down in j,
        // stands for the area.
        return to_cell.i == 0 && to_cell.j == -1;
    }
    // A path exists only along one axis; a diagonal aim covers nothing.
    if (caster.i != centre.i && caster.j != centre.j) {
        return false;
    }
    // Express the cell in the frame of the path: `along` steps towards the
    // centre, `across` steps to either side.
    const Offset to_centre = offset(caster, centre);
    const Wide ui = sign(to_centre.i);
    const Wide uj = sign(to_centre.j);
    const Wide length = to_centre.i * ui + to_centre.j * uj;
    const Wide along = to_cell.i * ui + to_cell.j * uj;
    const Wide across = to_cell.i * uj + to_cell.j * ui;
    // From (2,2) to (5,2) the length is 3. Cell (3,3) has along 1 and across 1, so it counts; the
    // cells beside the caster have along 0 and do not.
    if (across == 1 || across == -1) {
        return along >= 1 && along <= length;
    }
    // On the axis itself only the cell just past the centre counts, here (6,2) with along 4. The
    // path cells and the centre are left out.
    return across == 0 && along == length + 1;
}

bool has_effect_disable_range(std::span<const AbilityEffect> effects) {
    return std::any_of(effects.begin(), effects.end(),
                       [](const AbilityEffect& e) { return e.is<AbilityEffect::DisableRange>(); });
}

// 0 < num / den < 1, exactly.
bool strictly_inside_unit(Wide num, Wide den) {
    // Comparing against den avoids a division, and a negative den turns the comparisons round.
    // Both bounds are strict, so merely touching a corner is not a crossing.
    if (den > 0) return num > 0 && num < den;
    if (den < 0) return num < 0 && num > den;
    return false;  // parallel: never crossed
}

// Whether the sight segment from the caster (origin) along `d` crosses a side
// of the cell at `b`. Coordinates are doubled so that the cell's corners, half
// a cell off its centre, stay integers and the test is exact.
bool crosses_cell_side(Offset d, Offset b) {
    struct Side {
        Wide qi, qj;  // start corner, doubled, relative to the cell centre
        Wide ei, ej;  // unit direction
    };
    static constexpr Side sides[] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {-1, -1, 1, 0}, {-1, 1, 1, 0}};
    for (const Side& side : sides) {
        // For d = (3,1) and b = (1,0), the first side gives wi = -1, wj = 1, den = 6, t = 1 and u
        // = 4. Both fractions lie inside the unit, so the side is crossed.
        const Wide wi = -(2 * b.i + side.qi);  // p - q, doubled
        const Wide wj = -(2 * b.j + side.qj);
        const Wide den = 2 * (d.i * side.ej - d.j * side.ei);
        const Wide t = side.ei * wj - side.ej * wi;
        const Wide u = d.i * wj - d.j * wi;
        if (strictly_inside_unit(t, den) && strictly_inside_unit(u, den)) {
            return true;
        }
    }
    return false;
}

bool blocks_sight(BoardPosition caster, BoardPosition target, BoardPosition blocker) {
    const Offset d = offset(caster, target);
    const Offset w = offset(caster, blocker);
    const Wide cross = d.i * w.j - d.j * w.i;
    const Wide dot = w.i * d.i + w.j * d.j;
    // Catches a blocker whose centre lies on the segment. On an exact diagonal such as d = (2,2),
    // the cell at (1,1) is entered and left through corners, which the side test does not count.
    if (cross == 0 && dot >= 0 && dot <= d.i * d.i + d.j * d.j) {
        return true;
    }
    return crosses_cell_side(d, w);
}

}  // namespace

std::uint64_t distance(BoardPosition a, BoardPosition b) {
    return detail::saturating_add(detail::coordinate_gap(a.i, b.i), detail::coordinate_gap(a.j, b.j));
}

bool is_in_area(BoardPosition cell, BoardPosition centre, const AreaShape& shape, BoardPosition caster) {
    const std::uint64_t d = distance(cell, centre);
    return std::visit(model::overloaded{
                          [&](const AreaShape::Basic& s) { return d <= s.size; },
                          [&](const AreaShape::BasicWithoutCenter& s) { return d <= s.size && cell != centre; },
                          [&](const AreaShape::Front& s) { return d <= s.size && in_front(cell, centre, caster); },
                          [&](const AreaShape::FrontLine& s) { return in_front_line(cell, centre, caster, s.size); },
                          [&](const AreaShape::OnTheWay&) { return on_the_way(cell, centre, caster); },
                      },
                      shape.value);
}

bool is_untargetable(std::span<const AbilityEffect> effects) {
    return std::any_of(effects.begin(), effects.end(), [](const AbilityEffect& e) {
        const auto* shield = e.get_if<AbilityEffect::Shield>();
        return shield && shield->state == model::SpecialState::Untargetable;
    });
}

bool is_in_reach(BoardPosition target, BoardPosition caster, const model::Hero& hero, model::AbilityId ability,
                 std::span<const AbilityEffect> effects, std::span<const BoardPosition> blockers) {
    const AbilityReach reach = ability_reach(ability);
    const std::int64_t minimum = reach.minimum;
    std::int64_t maximum = reach.maximum;
    // Abilities with a maximum of 0 or 1 skip this block, so neither DisableRange nor PO changes
    // them.
    if (maximum >= 2) {
        if (has_effect_disable_range(effects)) {
            maximum = 1;
        }
        // An ability that needs more distance than the lowered maximum allows cannot be aimed at
        // all.
        if (minimum > maximum) {
            return false;
        }
        const std::int64_t po = current_characteristics(hero, {}, effects).po;
        // A PO penalty cannot push the maximum under the minimum: 5 - 4 with a minimum of 2 gives
        // 2. FixedReach then ignores a bonus but keeps a penalty.
        const std::int64_t raised = std::max(maximum + po, minimum);
        maximum = has_constraint(ability, AbilityConstraint::FixedReach) ? std::min(maximum, raised) : raised;
    }

    // Aiming at oneself returns before the line, state and blocker tests, so none of them can
    // refuse it.
    if (target == caster && minimum == 0) {
        return true;
    }
    if (has_constraint(ability, AbilityConstraint::InLine) && target.i != caster.i && target.j != caster.j) {
        return false;
    }
    const std::uint64_t dist = distance(target, caster);
    if (dist > static_cast<std::uint64_t>(maximum) || dist < static_cast<std::uint64_t>(minimum)) {
        return false;
    }
    if (is_untargetable(effects)) {
        return false;
    }

    const bool free_cell_only = has_constraint(ability, AbilityConstraint::OnlyOnFreeCell);
    const bool through_obstacles = has_constraint(ability, AbilityConstraint::ThroughObstacles);
    for (const BoardPosition& blocker : blockers) {
        if (blocker == caster) {
            continue;
        }
        // A blocker on the target matters only to OnlyOnFreeCell; it never hides itself.
        if (blocker == target) {
            if (free_cell_only) return false;
            continue;
        }
        if (!through_obstacles && blocks_sight(caster, target, blocker)) {
            return false;
        }
    }
    return true;
}

}  // namespace rules
