/*
 * Checks gold prices against totals worked out by hand. Single prices are read from the tables by
 * identifier, hero_cost adds the listed ones to a base of 500, and squad_cost adds up the heroes,
 * so changing a price in the tables can also shift the hero and squad totals expected here. Totals
 * are std::uint32_t and stop at the largest value instead of wrapping.
 */
#include "rules/costs.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "builders.hpp"

namespace rules::test {
namespace {

TEST(HeroCost, AddsBaseEquipmentAndAbilitiesCountingRepeats) {
    struct Case {
        const char* what;
        model::Hero hero;
        std::uint32_t cost;
    };
    // LongBow and LongShot cost 200 each, so 500 + 200 + 200 = 900. A repeated item is paid for
    // each time: 500 + 350 + 350 = 1200. LeatherCap at 50 and DeathTrap at 500 bring the Thief to
    // 1050.
    const Case cases[] = {
        {"bare hero", hero(HeroClass::Ghost), 500},
        {"one of each", hero(HeroClass::Bowman, {EquipmentId::LongBow}, {AbilityId::LongShot}), 900},
        {"repeated equipment pays twice",
         hero(HeroClass::Warrior, {EquipmentId::PlateArmor, EquipmentId::PlateArmor}), 1200},
        {"cheapest and dearest", hero(HeroClass::Thief, {EquipmentId::LeatherCap}, {AbilityId::DeathTrap}), 1050},
        {"summon ability sold at 0", hero(HeroClass::Dwarf, {}, {AbilityId::GreedGold}), 500},
        {"summon pays nothing whatever it lists",
         [] {
             // Fireball alone is worth 400, so a total of 0 shows that neither the lists nor the
             // base of 500 count for a summon.
             model::Hero h = summon(InvocationKind::Greed);
             h.equipments = {EquipmentId::ArchmageStaff};
             h.abilities = {AbilityId::Fireball};
             return h;
         }(),
         0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hero_cost(c.hero), c.cost) << c.what;
    }
}

TEST(SquadCost, SumsHeroesAroundThePlayableLimit) {
    // 2000 gold each: 500 + three traps of 500.
    const model::Hero pricey = hero(HeroClass::Thief, {}, {AbilityId::DeathTrap, AbilityId::DeathTrap, AbilityId::DeathTrap});
    // Builds a new squad on each call: the given number of 2000 gold heroes plus one Doctor
    // carrying the extra equipment, so the total moves only by the price of that equipment.
    auto squad_of = [&](int heroes, std::vector<EquipmentId> extra) {
        std::vector<model::Hero> squad(heroes, pricey);
        squad.push_back(hero(HeroClass::Doctor, std::move(extra)));
        return squad;
    };
    EXPECT_EQ(squad_cost({}), 0u);
    // Four at 2000 plus one bare hero at 500: 8500, then +1450, +1500, +1550.
    EXPECT_EQ(squad_cost(squad_of(4, {})), 8500u);
    const std::vector<EquipmentId> below = {EquipmentId::TrollBlood, EquipmentId::ArchmageStaff, EquipmentId::PlateArmor,
                                            EquipmentId::SmallPotion, EquipmentId::LeatherCap, EquipmentId::Spyglass,
                                            EquipmentId::WoodenShield, EquipmentId::RunningShoes};
    struct Case {
        std::vector<EquipmentId> extra;
        std::uint32_t cost;
        bool playable;
    };
    // Each LeatherCap adds 50, stepping from 9950 to exactly 10000 and then to 10050. A squad that
    // costs exactly the limit is still playable.
    std::vector<EquipmentId> at = below;
    at.push_back(EquipmentId::LeatherCap);
    std::vector<EquipmentId> above = at;
    above.push_back(EquipmentId::LeatherCap);
    for (const Case& c : {Case{below, 9950, true}, Case{at, 10000, true}, Case{above, 10050, false}}) {
        const std::uint32_t cost = squad_cost(squad_of(4, c.extra));
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(cost <= squad_cost_limit, c.playable) << cost;
    }
}

TEST(SquadCost, SaturatesInsteadOfWrapping) {
    // 500 + 8'600'000 * 500 is past 2^32.
    const model::Hero hoarder = hero(HeroClass::Necromancer, {}, std::vector<AbilityId>(8'600'000, AbilityId::Sacrifice));
    // The true sum is 4'300'000'500; wrapped to 32 bits it would read 5'033'204, a price that
    // looks plausible.
    EXPECT_EQ(hero_cost(hoarder), std::numeric_limits<std::uint32_t>::max());
    // The first hero already stands at the maximum, so the squad sum has to saturate as well:
    // adding the Troll's 500 would otherwise wrap to 499.
    const std::vector<model::Hero> squad = {hoarder, hero(HeroClass::Troll)};
    EXPECT_EQ(squad_cost(squad), std::numeric_limits<std::uint32_t>::max());
}

TEST(GoldCosts, PriceTablesReadByIdentifier) {
    EXPECT_EQ(ability_gold_cost(AbilityId::LongShot), 200);
    EXPECT_EQ(ability_gold_cost(AbilityId::Blindly), 250);
    EXPECT_EQ(ability_gold_cost(AbilityId::Fireball), 400);
    EXPECT_EQ(ability_gold_cost(AbilityId::Sacrifice), 500);
    EXPECT_EQ(ability_gold_cost(AbilityId::WordFromBeyound), 150);
    EXPECT_EQ(equipment_gold_cost(EquipmentId::SuperSword), 200);
    EXPECT_EQ(equipment_gold_cost(EquipmentId::PlateArmor), 350);
    EXPECT_EQ(equipment_gold_cost(EquipmentId::ArchangelCape), 250);
}

TEST(GoldCosts, SummonAbilitiesAreFreeAndClassAbilitiesAreNot) {
    for (std::size_t i = 0; i < model::ability_id_count; ++i) {
        const auto ability = static_cast<AbilityId>(i);
        // Depends on the order of AbilityId: identifiers from ApprenticeBlast onwards are expected
        // to be free, so a priced ability added after it fails here.
        if (i >= static_cast<std::size_t>(AbilityId::ApprenticeBlast)) {
            EXPECT_EQ(ability_gold_cost(ability), 0) << model::name(ability);
        } else {
            EXPECT_GE(ability_gold_cost(ability), 100) << model::name(ability);
            EXPECT_LE(ability_gold_cost(ability), 500) << model::name(ability);
        }
    }
}

}  // namespace
}  // namespace rules::test
