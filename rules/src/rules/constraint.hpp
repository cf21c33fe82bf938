#pragma once

#include <cstdint>
#include <string_view>

namespace rules {

// Casting constraints of an ability; value = position.
enum class AbilityConstraint : std::uint8_t {
    InLine,
    OncePerHero,
    ThroughObstacles,
    FixedReach,
    OnlyOnInvocation,
    OnlyOnFreeCell,
    OnlyOnOccultingCell,
    OnlyOnEnemies,
    OnlyOnAllies,
};

inline constexpr std::size_t ability_constraint_count = 9;

// The text the client shows for a constraint.
std::string_view constraint_description(AbilityConstraint constraint);

}  // namespace rules
