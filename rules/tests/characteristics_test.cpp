/*
 * Checks how the characteristics of a hero are worked out in two stages: base values from the
 * class or summon row plus the equipment, then current values once effects and spent points are
 * applied. The base also takes the effects, because a health change moves the maximum and
 * LoseBonus removes what the equipment gave. Many expected values are whole rows, so a change that
 * leaks into another characteristic shows up too. The remaining cases push the sums to the 32-bit
 * limits and check where values are clamped.
 */
#include "rules/characteristics.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "builders.hpp"
#include "rules/costs.hpp"

namespace rules::test {
namespace {

using K = CharacteristicKind;
// The two limits serve as inputs that push a sum past 32 bits and as the values where the result
// must stop.
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();

// Takes the effects before the spent points, the reverse of current_characteristics, so that tests
// without spending can leave the last list out.
Characteristics current(const model::Hero& h, std::vector<E> effects, std::vector<model::Characteristic> spent = {}) {
    return current_characteristics(h, spent, effects);
}

// The expected rows are filled by position, in the order of the heading below, so a new field in
// Characteristics has to keep that order or these rows shift.
TEST(BaseCharacteristics, ClassAndSummonRows) {
    //                                       PA PM PO Health Pow Heal Res Block Dodge Inv
    EXPECT_EQ(base_characteristics(hero(HeroClass::Warrior), {}), (Characteristics{6, 3, 0, 100, 0, 0, 0, 20, 0, 0}));
    EXPECT_EQ(base_characteristics(hero(HeroClass::Bowman), {}), (Characteristics{6, 3, 0, 80, 0, 0, 0, 0, 10, 0}));
    EXPECT_EQ(base_characteristics(hero(HeroClass::Robot), {}), (Characteristics{6, 3, 0, 100, 0, 0, 0, 20, 10, 0}));
    EXPECT_EQ(base_characteristics(hero(HeroClass::Scientist), {}), (Characteristics{6, 3, 0, 90, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(base_characteristics(hero(HeroClass::Medium), {}), (Characteristics{6, 3, 0, 100, 0, 0, 0, 10, 10, 0}));
    EXPECT_EQ(base_characteristics(hero(HeroClass::Ghost), {}), (Characteristics{6, 3, 0, 120, 0, 0, 0, 0, 0, 0}));
    // A summon takes its kind's row whatever its class and its lists.
    model::Hero dragon = summon(InvocationKind::DragonRobot, HeroClass::Troll);
    // The sword must have no effect here: it would raise PM from 11 to 12, Power from 20 to 40 and
    // Blocking from 10 to 20.
    dragon.equipments = {EquipmentId::SuperSword};
    EXPECT_EQ(base_characteristics(dragon, {}), (Characteristics{4, 11, 0, 10, 20, 0, 0, 10, 0, 0}));
    // Health is the 80 of the Tree and not the 120 of the Ghost class given with it.
    EXPECT_EQ(base_characteristics(summon(InvocationKind::Tree, HeroClass::Ghost), {}),
              (Characteristics{0, 0, 0, 80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(base_characteristics(summon(InvocationKind::Greed), {}), (Characteristics{6, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
}

// The modifiers are compared as lists, so their order counts as well as their amounts. An amount
// may be negative, like the PM of ExecutionerAxe.
TEST(EquipmentModifiers, KeepTableOrder) {
    EXPECT_EQ(equipment_modifiers(EquipmentId::SuperSword),
              (std::vector<model::Characteristic>{{K::Power, 20}, {K::PM, 1}, {K::Blocking, 10}}));
    EXPECT_EQ(equipment_modifiers(EquipmentId::WarlordArmor),
              (std::vector<model::Characteristic>{{K::Health, 40}, {K::Resistance, 10}, {K::Blocking, 10}, {K::Power, 10}}));
    EXPECT_EQ(equipment_modifiers(EquipmentId::ExecutionerAxe),
              (std::vector<model::Characteristic>{{K::Power, 40}, {K::PM, -1}}));
    EXPECT_EQ(equipment_modifiers(EquipmentId::ArchangelCape),
              (std::vector<model::Characteristic>{{K::Healing, 20}, {K::Health, 20}, {K::Dodge, 10}}));
}

// Goes through the whole equipment range, so a piece added without modifiers or with a price under
// 50 gold fails here.
TEST(EquipmentModifiers, EveryPieceHasAPriceAndOneToFourModifiers) {
    for (std::size_t i = 0; i < model::equipment_id_count; ++i) {
        const auto equipment = static_cast<EquipmentId>(i);
        const auto modifiers = equipment_modifiers(equipment);
        EXPECT_GE(modifiers.size(), 1u) << model::name(equipment);
        EXPECT_LE(modifiers.size(), 4u) << model::name(equipment);
        EXPECT_GE(equipment_gold_cost(equipment), 50) << model::name(equipment);
    }
}

TEST(BaseCharacteristics, EquipmentAddsEveryModifierEachTimeItIsWorn) {
    const model::Hero sword = hero(HeroClass::Warrior, {EquipmentId::SuperSword});
    // On the warrior's row the sword turns PM 3 into 4, Power 0 into 20 and Blocking 20 into 30.
    EXPECT_EQ(base_characteristics(sword, {}), (Characteristics{6, 4, 0, 100, 20, 0, 0, 30, 0, 0}));
    // A piece listed twice counts twice: PM 3 + 2 = 5, Power 20 + 20 = 40, Blocking 20 + 10 + 10 =
    // 40.
    const model::Hero two_swords = hero(HeroClass::Warrior, {EquipmentId::SuperSword, EquipmentId::SuperSword});
    EXPECT_EQ(base_characteristics(two_swords, {}), (Characteristics{6, 5, 0, 100, 40, 0, 0, 40, 0, 0}));
    // Every kind can be touched, Invocation included.
    const model::Hero summoner = hero(HeroClass::Wizard, {EquipmentId::LichCrown, EquipmentId::CursedRing});
    EXPECT_EQ(base_characteristics(summoner, {}), (Characteristics{7, 3, 0, 80, 35, 0, 0, 0, 0, 1}));
}

TEST(Characteristics, LoseBonusDropsEquipmentAndHealthChangesButNotOtherChanges) {
    const model::Hero sword = hero(HeroClass::Warrior, {EquipmentId::SuperSword});
    const std::vector<E> effects = {E::LoseBonus{forever()}, change(K::Health, 30), change(K::Power, 10)};
    // The base loses both the sword and the 30 health of the change, which leaves the row of a
    // warrior wearing nothing.
    EXPECT_EQ(base_characteristics(sword, effects), base_characteristics(hero(HeroClass::Warrior), {}));
    const Characteristics now = current(sword, effects);
    EXPECT_EQ(now.pm, 3);
    EXPECT_EQ(now.blocking, 20);
    EXPECT_EQ(now.health, 100);
    // Only the active change is left: with the sword's 20 still counted, Power would be 30.
    EXPECT_EQ(now.power, 10);
}

// Current health is the base health less damage plus heals. It is capped at the base but has no
// floor at zero, so overkill stays visible as a negative number.
TEST(CurrentCharacteristics, DamageAndHeals) {
    struct Case {
        const char* what;
        std::vector<E> effects;
        std::int32_t base_health;
        std::int32_t health;
    };
    // In the first row 100 - 30 + 50 would give 120 and is cut to 100. With the health change, the
    // base becomes 130 and the damage leaves 120. The two huge hits add up to 8,589,934,590, more
    // than 32 bits can hold, so the result has to stop at i32_min instead of wrapping round to a
    // plausible value.
    const Case cases[] = {
        {"heals never lift above the base", {E::Damage{30}, E::Heal{50}}, 100, 100},
        {"damage beyond health goes negative", {E::Damage{130}}, 100, -30},
        {"damage less heals", {E::Damage{30}, E::Damage{20}, E::Heal{15}}, 100, 65},
        {"a health change lifts maximum and current", {change(K::Health, 30, forever()), E::Damage{10}}, 130, 120},
        {"self changes and dots do not count", {change_self(K::Health, 30), E::Dot{50, turns(2)}}, 100, 100},
        {"huge damage stops at the bottom", {E::Damage{4'294'967'295u}, E::Damage{4'294'967'295u}}, 100, i32_min},
        {"huge damage and heals cancel exactly",
         {E::Damage{4'294'967'295u}, E::Heal{4'294'967'295u}, E::Damage{10}}, 100, 90},
    };
    for (const Case& c : cases) {
        // The base is checked next to the current value to show that damage, heals and dots leave
        // it alone and that only the health change moves it.
        EXPECT_EQ(base_characteristics(hero(HeroClass::Warrior), c.effects).health, c.base_health) << c.what;
        EXPECT_EQ(current(hero(HeroClass::Warrior), c.effects).health, c.health) << c.what;
    }
}

TEST(CurrentCharacteristics, ChangesApplyByKindExceptInvocation) {
    // Health is absent from this list because a change to it would also move the base, which has
    // to stay the same in the last check.
    const std::vector<E> effects = {
        change(K::PA, 2), change(K::PM, 1), change(K::PO, -3), change(K::Power, 10), change(K::Healing, 5),
        change(K::Resistance, -20), change(K::Blocking, 7), change(K::Dodge, -4), change(K::Invocation, 1),
        change_self(K::Power, 50),
    };
    const Characteristics now = current(hero(HeroClass::Scientist), effects);
    // PA is 6 + 2 = 8 and PM 3 + 1 = 4. Power is 10, without the 50 of the self change, and
    // Invocation keeps the scientist's 2 despite the change of 1.
    EXPECT_EQ(now, (Characteristics{8, 4, -3, 90, 10, 5, -20, 7, -4, 2}));
    // Only the current values move; the base keeps them out.
    EXPECT_EQ(base_characteristics(hero(HeroClass::Scientist), effects),
              base_characteristics(hero(HeroClass::Scientist), {}));
}

// PA and PM are the points a hero spends, so they stop at 0, while the other values may go below
// it.
TEST(CurrentCharacteristics, SpentPointsAndClampsOnPaAndPmOnly) {
    const model::Hero warrior = hero(HeroClass::Warrior);
    struct Case {
        const char* what;
        std::vector<E> effects;
        std::vector<model::Characteristic> spent;
        std::int32_t pa, pm;
    };
    // Entries of one kind add up: 6 - 2 - 1 = 3 PA. Negative spending is subtracted like any
    // other, so 6 - (-2) = 8, above the starting value. The last row subtracts i32_min, whose
    // opposite does not fit in 32 bits, so the sum must not be done by negating it in that type.
    const Case cases[] = {
        {"spent PA and PM", {}, {spent_pa(2), spent_pm(1), spent_pa(1)}, 3, 2},
        {"spent beyond what is left", {}, {spent_pa(9), spent_pm(4)}, 0, 0},
        {"a large PA malus", {change(K::PA, -10), change(K::PM, -10)}, {}, 0, 0},
        {"other spent kinds ignored", {}, {{K::Health, 50}, {K::PO, 3}}, 6, 3},
        {"negative spending gives points back", {}, {spent_pa(-2)}, 8, 3},
        {"extreme spending saturates", {change(K::PA, i32_max)}, {spent_pa(i32_min)}, i32_max, 3},
    };
    for (const Case& c : cases) {
        const Characteristics now = current(warrior, c.effects, c.spent);
        EXPECT_EQ(now.pa, c.pa) << c.what;
        EXPECT_EQ(now.pm, c.pm) << c.what;
    }
    // Values other than PA and PM stay negative.
    const Characteristics low = current(warrior, {change(K::PO, -2), change(K::Power, -5), change(K::Resistance, -1)});
    EXPECT_EQ(low.po, -2);
    EXPECT_EQ(low.power, -5);
    EXPECT_EQ(low.resistance, -1);
}

// Power gets i32_max twice and Dodge goes one below i32_min; both must stay at the limit rather
// than wrap and change sign. Health meets the same limit through its base, which the change raises
// as well.
TEST(CurrentCharacteristics, ExtremeChangesSaturate) {
    const std::vector<E> effects = {change(K::Power, i32_max), change(K::Power, i32_max), change(K::Dodge, i32_min),
                                    change(K::Dodge, -1), change(K::Health, i32_max, forever())};
    const Characteristics now = current(hero(HeroClass::Troll), effects);
    EXPECT_EQ(now.power, i32_max);
    EXPECT_EQ(now.dodge, i32_min);
    EXPECT_EQ(now.health, i32_max);
}

TEST(CharacteristicValue, ReadsAndWritesByKind) {
    // Ten different values in field order make a mixed-up field visible: kind number k must read k
    // + 1, which also ties the order of the enum to the order of the fields.
    Characteristics values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t k = 0; k < model::characteristic_kind_count; ++k) {
        EXPECT_EQ(characteristic_value(values, static_cast<K>(k)), static_cast<std::int32_t>(k + 1));
    }
    // On a non-const object the call gives a reference, so the assignment has to reach the field
    // itself and not a copy.
    characteristic_value(values, K::Dodge) = -9;
    EXPECT_EQ(values.dodge, -9);
}

}  // namespace
}  // namespace rules::test
