/*
 * Keeps the starting numbers of classes and summons in two constant arrays and returns them by id.
 * Both lookups use the id as the index, which holds because rows_in_id_order is asserted for both
 * arrays at compile time. A new class or summon kind needs its row, its count and the last-row
 * assertion changed together.
 */
#pragma once

// Base characteristics of every class and every summon kind, one row per id
// in id order.

#include <array>
#include <cstddef>

#include "rules/characteristics.hpp"
#include "rules/detail/checked.hpp"

namespace rules::detail {

inline constexpr std::size_t class_count = 14;
inline constexpr std::size_t summon_count = 9;
// Fails when the data model gains a class or summon kind that has no row here.
static_assert(class_count == model::hero_class_count && summon_count == model::invocation_kind_count);

// The id serves the order check; class_base returns only the numbers beside it.
struct ClassRow {
    model::HeroClass id;
    Characteristics base;
};

struct SummonRow {
    model::InvocationKind id;
    Characteristics base;
};

// clang-format off
inline constexpr std::array<ClassRow, class_count> class_table = [] {
    using H = model::HeroClass;
    //                  PA PM PO Health Power Healing Resistance Blocking Dodge Invocation
    return std::array<ClassRow, class_count>{{
        {H::Warrior,     {6, 3, 0, 100, 0, 0, 0, 20,  0, 0}},
        {H::Bowman,      {6, 3, 0,  80, 0, 0, 0,  0, 10, 0}},
        {H::Wizard,      {6, 3, 0,  90, 0, 0, 0,  0,  0, 0}},
        {H::Thief,       {6, 3, 0, 100, 0, 0, 0,  0, 20, 0}},
        {H::Robot,       {6, 3, 0, 100, 0, 0, 0, 20, 10, 0}},
        {H::Necromancer, {6, 3, 0, 110, 0, 0, 0, 20,  0, 0}},
        {H::Druid,       {6, 3, 0,  80, 0, 0, 0,  0,  0, 0}},
        {H::Troll,       {6, 3, 0, 120, 0, 0, 0, 20,  0, 0}},
        {H::Mermaid,     {6, 3, 0, 100, 0, 0, 0,  0,  0, 0}},
        {H::Scientist,   {6, 3, 0,  90, 0, 0, 0,  0,  0, 2}},
        {H::Doctor,      {6, 3, 0,  80, 0, 0, 0,  0,  0, 0}},
        {H::Medium,      {6, 3, 0, 100, 0, 0, 0, 10, 10, 0}},
        {H::Dwarf,       {6, 3, 0, 110, 0, 0, 0, 20,  0, 0}},
        {H::Ghost,       {6, 3, 0, 120, 0, 0, 0,  0,  0, 0}},
    }};
}();

// The ten numbers are positional, under the column heading: Tree has 0 PA, 0 PM and 80 health.
inline constexpr std::array<SummonRow, summon_count> summon_table = [] {
    using S = model::InvocationKind;
    //                  PA  PM PO Health Power Healing Resistance Blocking Dodge Invocation
    return std::array<SummonRow, summon_count>{{
        {S::Apprentice,  {4,  3, 0,  30, 0, 0, 0, 0, 0, 0}},
        {S::MagicDial,   {4,  0, 0, 100, 0, 0, 0, 0, 0, 0}},
        {S::Double,      {6,  3, 0, 100, 0, 0, 0, 0, 0, 0}},
        {S::Sincere,     {6,  4, 0,  10, 0, 0, 0, 0, 0, 0}},
        {S::Tree,        {0,  0, 0,  80, 0, 0, 0, 0, 0, 0}},
        {S::Diciple,     {3,  3, 0,   1, 0, 0, 0, 0, 0, 0}},
        {S::DragonRobot, {4, 10, 0,  10, 0, 0, 0, 0, 0, 0}},
        {S::Workbench,   {3,  0, 0,  30, 0, 0, 0, 0, 0, 0}},
        {S::Greed,       {6,  0, 0,   5, 0, 0, 0, 0, 0, 0}},
    }};
}();
// clang-format on

template <typename Table>
constexpr bool rows_in_id_order(const Table& table) {
    // Works for both row types, as it needs only size, indexing and an id member. An array with
    // too few rows ends in zeroed ones, whose id 0 differs from their index.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].id) != i) {
            return false;
        }
    }
    return true;
}
// The second half pins the last row: Ghost must be at index 13.
static_assert(rows_in_id_order(class_table) && class_table.back().id == model::HeroClass::Ghost);
static_assert(rows_in_id_order(summon_table) && summon_table.back().id == model::InvocationKind::Greed);

// Wizard is index 2, so its 90 health comes from the third row. The reference points into the
// constant table and stays valid; an id past the end aborts.
constexpr const Characteristics& class_base(model::HeroClass id) {
    return class_table[checked_index(id, class_count, "class")].base;
}

constexpr const Characteristics& summon_base(model::InvocationKind id) {
    return summon_table[checked_index(id, summon_count, "summon")].base;
}

}  // namespace rules::detail
