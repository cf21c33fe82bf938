/*
 * Builds the equipment data while the program compiles and hands out single rows by id. A row's
 * position in the array is its id, so equipment_row finds it by direct indexing, with no search.
 * That shortcut holds only while ids and positions agree, which the static_asserts below the table
 * prove on each build. A row that is missing, out of place or without modifiers therefore stops
 * compilation instead of giving a hero the wrong item at run time. Nothing here changes after
 * compilation, so the rows can be shared freely by reference.
 */
#pragma once

// Every piece of equipment: gold price and characteristic modifiers in their
// order, one row per equipment id in id order.

#include <array>
#include <cstdint>

#include "rules/detail/checked.hpp"
#include "rules/detail/effect_def.hpp"
#include "rules/detail/fixed_list.hpp"

namespace rules::detail {

// Sets the array size and the bound used for lookups. It has to be raised together with the rows:
// a larger count without a new row leaves a value-initialised entry at the end, which
// equipment_table_is_sound rejects.
inline constexpr std::size_t equipment_count = 99;
// Ties the table to the model's own count of ids. If the two numbers drift apart, the build stops
// here, before the rows are even looked at.
static_assert(equipment_count == model::equipment_id_count);
// Capacity of each row's modifier list. RoyalCrown and WarlordArmor fill all four slots, so the
// value cannot go lower, and a row with a fifth modifier does not compile because FixedList throws
// during constant evaluation. Raising it makes each row larger, whether or not the row uses the
// extra slot.
inline constexpr std::size_t max_equipment_modifiers = 4;

// An aggregate filled by position: id, gold, modifiers. Changing the order of the fields means
// changing each row of the table as well.
struct EquipmentRow {
    // Repeats the row's index as a named id. Lookup does not read it; it is there so that the
    // soundness check can compare it with the position.
    model::EquipmentId id;
    // Sixteen unsigned bits hold prices up to 65535, and the table's run from 50 to 400. Brace
    // initialisation refuses a constant that does not fit, so a price that is too large or
    // negative is a compile error rather than a wrapped number.
    std::uint16_t gold;
    // Holds the modifiers in the order they are written, and iteration stops at the list's count.
    // LongBow has Power 30 then PO 2, so its count is 2 and the two unused slots are not visited.
    // Amounts may be negative: BerserkerAxe gives Power 40 and takes 10 Resistance.
    FixedList<StatDef, max_equipment_modifiers> modifiers;
};

// clang-format off
inline constexpr std::array<EquipmentRow, equipment_count> equipment_table = [] {
    using Equip = model::EquipmentId;
    // The outer braces belong to std::array and the inner ones to the plain array it wraps. Rows
    // must follow the numeric order of the ids: SuperSword is 0, MagicHat 1, LongBow 2. A new id
    // needs its row at the matching position, not simply at the end.
    return std::array<EquipmentRow, equipment_count>{{
    {Equip::SuperSword, 200, {stat(Kind::Power, 20), stat(Kind::PM, 1), stat(Kind::Blocking, 10)}},
    {Equip::MagicHat, 200, {stat(Kind::Power, 10), stat(Kind::PA, 2), stat(Kind::Dodge, 10)}},
    {Equip::LongBow, 200, {stat(Kind::Power, 30), stat(Kind::PO, 2)}},
    {Equip::Yaourt, 150, {stat(Kind::Health, 30)}},
    {Equip::LeatherCap, 50, {stat(Kind::Health, 10)}},
    {Equip::WoodenShield, 100, {stat(Kind::Resistance, 5)}},
    {Equip::RunningShoes, 100, {stat(Kind::PM, 1)}},
    {Equip::SharpDagger, 50, {stat(Kind::Power, 10)}},
    {Equip::SmallPotion, 50, {stat(Kind::Health, 15)}},
    {Equip::FeatherCloak, 100, {stat(Kind::Dodge, 10)}},
    {Equip::IronHelmet, 100, {stat(Kind::Health, 15), stat(Kind::Resistance, 5)}},
    {Equip::ChainMail, 200, {stat(Kind::Health, 20), stat(Kind::Resistance, 10)}},
    {Equip::PlateArmor, 350, {stat(Kind::Health, 40), stat(Kind::Resistance, 15)}},
    {Equip::TowerShield, 200, {stat(Kind::Resistance, 20), stat(Kind::Blocking, 10)}},
    {Equip::SpikedShield, 150, {stat(Kind::Resistance, 10), stat(Kind::Power, 10)}},
    {Equip::HuntersBoots, 150, {stat(Kind::PM, 1), stat(Kind::Dodge, 10)}},
    {Equip::WindBoots, 250, {stat(Kind::PM, 2), stat(Kind::Dodge, 5)}},
    {Equip::EagleEye, 150, {stat(Kind::PO, 2)}},
    {Equip::Spyglass, 100, {stat(Kind::PO, 1)}},
    {Equip::SniperScope, 250, {stat(Kind::PO, 3), stat(Kind::Power, 10)}},
    {Equip::ApprenticeWand, 150, {stat(Kind::Power, 15), stat(Kind::PA, 1)}},
    {Equip::ArchmageStaff, 400, {stat(Kind::Power, 30), stat(Kind::PA, 2), stat(Kind::PO, 1)}},
    {Equip::EnergyDrink, 150, {stat(Kind::PA, 1)}},
    {Equip::TimeWatch, 350, {stat(Kind::PA, 2), stat(Kind::PM, 1)}},
    {Equip::BerserkerAxe, 250, {stat(Kind::Power, 40), stat(Kind::Resistance, -10)}},
    {Equip::GiantHammer, 250, {stat(Kind::Power, 35), stat(Kind::Blocking, 10)}},
    {Equip::AssassinBlade, 250, {stat(Kind::Power, 25), stat(Kind::Dodge, 15)}},
    {Equip::LuckyClover, 100, {stat(Kind::Dodge, 15)}},
    {Equip::NinjaScarf, 200, {stat(Kind::Dodge, 20), stat(Kind::PM, 1)}},
    {Equip::GuardianBelt, 100, {stat(Kind::Blocking, 15)}},
    {Equip::AnchorAmulet, 150, {stat(Kind::Blocking, 20), stat(Kind::Health, 10)}},
    {Equip::TrollBlood, 300, {stat(Kind::Health, 60), stat(Kind::Power, 10)}},
    {Equip::GreatPotion, 100, {stat(Kind::Health, 40)}},
    {Equip::HealerRobe, 150, {stat(Kind::Health, 20), stat(Kind::Healing, 15)}},
    {Equip::HealingAmulet, 150, {stat(Kind::Healing, 10), stat(Kind::Health, 10)}},
    {Equip::SoothingStaff, 250, {stat(Kind::Healing, 20), stat(Kind::PA, 1), stat(Kind::Power, 10)}},
    {Equip::HerbalSatchel, 100, {stat(Kind::Healing, 10), stat(Kind::Resistance, 5)}},
    {Equip::LifeweaverGloves, 200, {stat(Kind::Healing, 15), stat(Kind::Power, 10), stat(Kind::Dodge, 5)}},
    {Equip::SanctuaryCharm, 200, {stat(Kind::Healing, 20), stat(Kind::Resistance, 10), stat(Kind::Health, 10)}},
    {Equip::RegrowthBoots, 150, {stat(Kind::Healing, 10), stat(Kind::PM, 1), stat(Kind::Dodge, 5)}},
    {Equip::PriesthoodCirclet, 250, {stat(Kind::Healing, 20), stat(Kind::PA, 1), stat(Kind::Health, 10)}},
    {Equip::RestorativeTome, 250, {stat(Kind::Healing, 25), stat(Kind::PO, 1), stat(Kind::PA, 1)}},
    {Equip::VitalityPendant, 200, {stat(Kind::Healing, 15), stat(Kind::Health, 20), stat(Kind::Blocking, 5)}},
    {Equip::CelestialVial, 150, {stat(Kind::Healing, 10), stat(Kind::PA, 1), stat(Kind::Health, 10)}},
    {Equip::SummonerTome, 250, {stat(Kind::Invocation, 1), stat(Kind::Power, 10)}},
    {Equip::NecroSkull, 300, {stat(Kind::Invocation, 1), stat(Kind::PA, 1)}},
    {Equip::BeastWhistle, 150, {stat(Kind::Invocation, 1)}},
    {Equip::MonkBeads, 150, {stat(Kind::Resistance, 10), stat(Kind::Dodge, 5)}},
    {Equip::DragonScale, 300, {stat(Kind::Resistance, 25), stat(Kind::Health, 20)}},
    {Equip::PhoenixFeather, 250, {stat(Kind::Health, 30), stat(Kind::PA, 1)}},
    {Equip::ThiefGloves, 150, {stat(Kind::Dodge, 10), stat(Kind::Power, 10), stat(Kind::PO, 1)}},
    {Equip::RoyalCrown, 400, {stat(Kind::PA, 1), stat(Kind::PM, 1), stat(Kind::Power, 15), stat(Kind::Health, 20)}},
    {Equip::WarriorHelm, 200, {stat(Kind::Health, 25), stat(Kind::Power, 10), stat(Kind::Blocking, 5)}},
    {Equip::CrystalBall, 200, {stat(Kind::Power, 20), stat(Kind::PO, 1)}},
    {Equip::BlessedRing, 200, {stat(Kind::Resistance, 10), stat(Kind::Health, 15)}},
    {Equip::CursedRing, 150, {stat(Kind::Power, 25), stat(Kind::Health, -10)}},
    {Equip::IronGauntlets, 150, {stat(Kind::Power, 15), stat(Kind::Blocking, 5)}},
    {Equip::SwiftBracers, 150, {stat(Kind::PA, 1), stat(Kind::Dodge, 5)}},
    {Equip::LongSpear, 200, {stat(Kind::PO, 2), stat(Kind::Power, 10), stat(Kind::Blocking, 5)}},
    {Equip::IronSword, 100, {stat(Kind::Power, 20)}},
    {Equip::VenomDagger, 100, {stat(Kind::Power, 15), stat(Kind::Dodge, 5)}},
    {Equip::WarBanner, 150, {stat(Kind::Power, 10), stat(Kind::Health, 10), stat(Kind::Blocking, 5)}},
    {Equip::ExecutionerAxe, 150, {stat(Kind::Power, 40), stat(Kind::PM, -1)}},
    {Equip::ScoutBow, 150, {stat(Kind::PO, 2), stat(Kind::Dodge, 5)}},
    {Equip::HawkFeather, 100, {stat(Kind::PO, 1), stat(Kind::Dodge, 10)}},
    {Equip::RuneStone, 150, {stat(Kind::Power, 20), stat(Kind::Resistance, 5)}},
    {Equip::StormCloak, 200, {stat(Kind::Dodge, 20), stat(Kind::Power, 10)}},
    {Equip::SteelBracer, 100, {stat(Kind::Resistance, 10), stat(Kind::Blocking, 5)}},
    {Equip::KnightShield, 250, {stat(Kind::Resistance, 15), stat(Kind::Blocking, 10), stat(Kind::Health, 10)}},
    {Equip::BulwarkBoots, 200, {stat(Kind::Resistance, 10), stat(Kind::PM, 1)}},
    {Equip::MountainHelm, 200, {stat(Kind::Health, 30), stat(Kind::Resistance, 5)}},
    {Equip::OgreHide, 200, {stat(Kind::Health, 50), stat(Kind::Resistance, 5), stat(Kind::PM, -1)}},
    {Equip::MarathonBoots, 250, {stat(Kind::PM, 2), stat(Kind::Health, 10)}},
    {Equip::SprintAnklet, 200, {stat(Kind::PM, 1), stat(Kind::Dodge, 10), stat(Kind::Power, 5)}},
    {Equip::ChronoRing, 250, {stat(Kind::PA, 1), stat(Kind::PM, 1), stat(Kind::Health, 10)}},
    {Equip::FocusLens, 150, {stat(Kind::PA, 1), stat(Kind::PO, 1)}},
    {Equip::BattleHorn, 200, {stat(Kind::PA, 1), stat(Kind::Power, 15)}},
    {Equip::ScholarMonocle, 150, {stat(Kind::PO, 2), stat(Kind::Power, 10)}},
    {Equip::SharpshooterVest, 250, {stat(Kind::PO, 2), stat(Kind::Power, 20), stat(Kind::Dodge, 5)}},
    {Equip::ShadowCloak, 250, {stat(Kind::Dodge, 25), stat(Kind::PM, 1)}},
    {Equip::NimbleGloves, 150, {stat(Kind::Dodge, 15), stat(Kind::Power, 10)}},
    {Equip::SpiritTotem, 250, {stat(Kind::Invocation, 1), stat(Kind::Health, 20)}},
    {Equip::CharmedFlute, 250, {stat(Kind::Invocation, 1), stat(Kind::Dodge, 10)}},
    {Equip::ConjurerRing, 300, {stat(Kind::Invocation, 1), stat(Kind::Power, 10), stat(Kind::Resistance, 5)}},
    {Equip::HolyGrail, 250, {stat(Kind::Healing, 30), stat(Kind::Health, 20)}},
    {Equip::MendingBandage, 50, {stat(Kind::Healing, 10)}},
    {Equip::RedCrossBadge, 100, {stat(Kind::Healing, 15), stat(Kind::Resistance, 5)}},
    {Equip::AngelWing, 200, {stat(Kind::Healing, 25), stat(Kind::PM, 1)}},
    {Equip::ElixirFlask, 150, {stat(Kind::Healing, 20), stat(Kind::Power, 10)}},
    {Equip::PalmOfLife, 300, {stat(Kind::Healing, 35), stat(Kind::PO, 1), stat(Kind::Health, 10)}},
    {Equip::DruidStaff, 200, {stat(Kind::Healing, 20), stat(Kind::Power, 10), stat(Kind::PO, 1)}},
    {Equip::GladiatorHelm, 200, {stat(Kind::Health, 25), stat(Kind::Blocking, 10), stat(Kind::Power, 10)}},
    {Equip::GuardianAmulet, 250, {stat(Kind::Resistance, 10), stat(Kind::Health, 20), stat(Kind::Blocking, 10)}},
    {Equip::Thornmail, 250, {stat(Kind::Resistance, 15), stat(Kind::Power, 15)}},
    {Equip::LichCrown, 350, {stat(Kind::Invocation, 1), stat(Kind::PA, 1), stat(Kind::Power, 10)}},
    {Equip::DragonFang, 250, {stat(Kind::Power, 30), stat(Kind::PO, 1), stat(Kind::Blocking, 5)}},
    {Equip::TitanGauntlets, 250, {stat(Kind::Power, 25), stat(Kind::Blocking, 10), stat(Kind::Health, 10)}},
    {Equip::WarlordArmor, 400, {stat(Kind::Health, 40), stat(Kind::Resistance, 10), stat(Kind::Blocking, 10), stat(Kind::Power, 10)}},
    {Equip::ArchangelCape, 250, {stat(Kind::Healing, 20), stat(Kind::Health, 20), stat(Kind::Dodge, 10)}},
    }};
}();
// clang-format on

constexpr bool equipment_table_is_sound() {
    // Walks the whole table during compilation, so the check costs nothing at run time.
    for (std::size_t i = 0; i < equipment_count; ++i) {
        // Two conditions per row. The id must equal the index, so swapping MagicHat and LongBow
        // would fail at index 1, where the id would be 2. The list must not be empty, which also
        // catches a forgotten row: left out at the end, it becomes id 0 with no modifiers.
        if (static_cast<std::size_t>(equipment_table[i].id) != i || equipment_table[i].modifiers.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(equipment_table_is_sound(), "one row per equipment id, in id order, each with modifiers");
// The check above already proves that the last id is 98. This one adds that the id numbered 98 is
// ArchangelCape, so a change at the end of the enumeration has to be matched here.
static_assert(equipment_table.back().id == model::EquipmentId::ArchangelCape);

// Returns a reference into the constant table, which lives as long as the program, so callers may
// keep it. The row depends on the id alone.
constexpr const EquipmentRow& equipment_row(model::EquipmentId id) {
    // The id passes through checked_index together with the table size before it is used as a
    // subscript, since std::array's own operator[] does not test its bounds. The text names the
    // kind of id being looked up.
    return equipment_table[checked_index(id, equipment_count, "equipment")];
}

}  // namespace rules::detail
