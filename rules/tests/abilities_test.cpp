/*
 * Checks the ability rules from two sides: whether a hero may cast an ability right now, and what
 * the lookups return for its cost, reach, cooldown, constraints and effects. The cast checks build
 * a hero with the makers of builders.hpp and pass spent points and active effects to
 * can_cast_ability. The table checks pair a few rows written out by hand with loops over the whole
 * range of ability ids, so rows outside the samples still have to keep the general bounds. Each
 * test builds its own values, so the tests can run in any order.
 */
#include "rules/abilities.hpp"

#include <gtest/gtest.h>

#include <set>

#include "builders.hpp"

namespace rules::test {
namespace {

using K = CharacteristicKind;
using A = model::AreaShape;
using C = AbilityConstraint;

// Taking the lists as vectors lets a test write them in braces at the call. Leaving out the last
// one means no active effect.
bool castable(const model::Hero& h, AbilityId ability, std::vector<model::Characteristic> spent,
              std::vector<E> effects = {}) {
    return can_cast_ability(h, ability, spent, effects);
}

// A warrior has 6 PA and LongShot costs 3, so the limit is 3 PA already spent: 6 - 3 = 3 still
// pays, 6 - 4 = 2 does not.
TEST(CanCastAbility, RemainingPaAgainstCost) {
    const model::Hero warrior = hero(HeroClass::Warrior);
    EXPECT_TRUE(castable(warrior, AbilityId::LongShot, {spent_pa(3)}));
    EXPECT_FALSE(castable(warrior, AbilityId::LongShot, {spent_pa(4)}));
    // Several PA entries add up, here 1 + 2 = 3, and the 3 PM beside them must not be taken from
    // the PA.
    EXPECT_TRUE(castable(warrior, AbilityId::LongShot, {spent_pa(1), spent_pa(2), spent_pm(3)}));
    // Rage costs 7 and every class starts with 6 PA.
    EXPECT_FALSE(castable(warrior, AbilityId::Rage, {}));
    // The drink lifts the 6 PA to the 7 that Rage needs. The next line spends one of them, which
    // shows that the cast fails again at 6.
    EXPECT_TRUE(castable(hero(HeroClass::Warrior, {EquipmentId::EnergyDrink}), AbilityId::Rage, {}));
    EXPECT_FALSE(castable(hero(HeroClass::Warrior, {EquipmentId::EnergyDrink}), AbilityId::Rage, {spent_pa(1)}));
    // An active PA change counts like the equipment does: 6 + 1 = 7.
    EXPECT_TRUE(castable(warrior, AbilityId::Rage, {}, {change(K::PA, 1)}));
    // Summon abilities cost PA like any other.
    EXPECT_TRUE(castable(summon(InvocationKind::Greed), AbilityId::GreedGold, {}));
    // Nothing is spent, yet the cast is refused. summon() fills in the Warrior class by default,
    // whose 6 PA would pay the 6 of GreedGold, so the check has to read the PA of the summon's
    // kind and not of its class.
    EXPECT_FALSE(castable(summon(InvocationKind::Apprentice), AbilityId::GreedGold, {}));
}

// Silence blocks a cast whatever its duration and however many PA are left, even with 6 + 5 = 11
// of them. PM play no part in the decision, so a malus of 10 changes nothing.
TEST(CanCastAbility, SilenceForbidsAndNegativePmDoesNot) {
    const model::Hero warrior = hero(HeroClass::Warrior);
    EXPECT_FALSE(castable(warrior, AbilityId::LittleHit, {}, {E::Silence{turns(1)}}));
    EXPECT_FALSE(castable(warrior, AbilityId::LittleHit, {}, {change(K::PA, 5), E::Silence{forever()}}));
    EXPECT_TRUE(castable(warrior, AbilityId::LittleHit, {}, {change(K::PM, -10)}));
}

// A few rows of the ability tables written out by hand, one per class of value (a cooldown or
// none, a zero reach, the whole board, a summon's ability).
TEST(AbilityTables, CostReachAndCooldown) {
    // An ability without a cooldown is written as std::nullopt, not as 0.
    struct Case {
        AbilityId ability;
        std::int32_t pa;
        AbilityReach reach;
        std::optional<std::uint8_t> cooldown;
    };
    const Case cases[] = {
        {AbilityId::LongShot, 3, {5, 9}, std::nullopt},
        {AbilityId::BeadyEyes, 3, {0, 1}, 4},
        {AbilityId::Jump, 2, {1, 2}, 1},
        {AbilityId::Rage, 7, {0, 0}, std::nullopt},
        {AbilityId::Charge, 4, {1, 4}, std::nullopt},
        {AbilityId::Sacrifice, 6, {1, 1}, 6},
        {AbilityId::FastWalk, 3, {0, 64}, std::nullopt},
        {AbilityId::WarChest, 3, {0, 0}, 1},
        {AbilityId::GreedGold, 6, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The whole list is compared, so a second cost entry or a kind other than PA fails as well
        // as a wrong amount.
        EXPECT_EQ(ability_activation_cost(c.ability), (std::vector<model::Characteristic>{{K::PA, c.pa}}))
            << model::name(c.ability);
        EXPECT_EQ(ability_reach(c.ability), c.reach) << model::name(c.ability);
        EXPECT_EQ(ability_cooldown(c.ability), c.cooldown) << model::name(c.ability);
    }
}

TEST(AbilityTables, EveryAbilityHasOnePaCostAndOneToSixEffects) {
    for (std::size_t i = 0; i < model::ability_id_count; ++i) {
        // The cast relies on the ids being numbered from 0 to ability_id_count - 1 without a gap.
        const auto ability = static_cast<AbilityId>(i);
        const auto cost = ability_activation_cost(ability);
        // This one has to be an ASSERT, because cost[0] is read right after it and an empty list
        // would be read out of bounds.
        ASSERT_EQ(cost.size(), 1u) << model::name(ability);
        EXPECT_EQ(cost[0].kind, K::PA);
        EXPECT_GE(cost[0].amount, 1);
        EXPECT_LE(cost[0].amount, 7);
        const auto effects = ability_effects(ability);
        EXPECT_GE(effects.size(), 1u) << model::name(ability);
        EXPECT_LE(effects.size(), 6u) << model::name(ability);
        const auto constraints = ability_constraints(ability);
        // An ability without constraints gives std::nullopt, so a list that is present but empty
        // counts as an error.
        EXPECT_TRUE(!constraints || (!constraints->empty() && constraints->size() <= 2)) << model::name(ability);
        // A missing cooldown passes, since std::nullopt differs from an optional holding 0. Only a
        // stored 0 fails, which keeps a single way to say "no cooldown".
        EXPECT_NE(ability_cooldown(ability), std::optional<std::uint8_t>(0));
    }
}

// Vectors compare element by element, so the order of the constraints is part of what is checked:
// Jump has to give FixedReach before OnlyOnFreeCell.
TEST(AbilityConstraints, ListsInOrderAndAbsentOtherwise) {
    EXPECT_EQ(ability_constraints(AbilityId::LongShot), std::nullopt);
    EXPECT_EQ(ability_constraints(AbilityId::Jump), (std::vector<C>{C::FixedReach, C::OnlyOnFreeCell}));
    EXPECT_EQ(ability_constraints(AbilityId::Teleport), (std::vector<C>{C::OnlyOnFreeCell, C::ThroughObstacles}));
    EXPECT_EQ(ability_constraints(AbilityId::Charge), (std::vector<C>{C::InLine, C::OnlyOnFreeCell}));
    EXPECT_EQ(ability_constraints(AbilityId::Unsummon), (std::vector<C>{C::OnlyOnInvocation}));
    EXPECT_EQ(ability_constraints(AbilityId::Mutation2), (std::vector<C>{C::OnlyOnOccultingCell}));
    EXPECT_EQ(ability_constraints(AbilityId::WorkbenchAttraction), (std::vector<C>{C::InLine}));
    // has_constraint must agree with the lists checked above: Teleport's contains
    // ThroughObstacles, Jump's does not.
    EXPECT_TRUE(has_constraint(AbilityId::Teleport, C::ThroughObstacles));
    EXPECT_FALSE(has_constraint(AbilityId::Jump, C::ThroughObstacles));

    std::size_t constrained = 0;
    for (std::size_t i = 0; i < model::ability_id_count; ++i) {
        // has_value() adds 1 for an ability with a list and 0 for one without.
        constrained += ability_constraints(static_cast<AbilityId>(i)).has_value();
    }
    // The total covers the abilities not spelled out above. It has to be changed together with the
    // table when an ability gains its first constraint or loses its last one.
    EXPECT_EQ(constrained, 33u);
}

// A few effect lists written out by hand, each in its order.
TEST(AbilityEffects, SpotChecksOfTheEffectLists) {
    using T = model::AbilityEffectTrap;
    using R = model::EffectTrigger;
    using S = model::SpecialState;
    struct Case {
        AbilityId ability;
        std::vector<E> effects;
    };
    const Case cases[] = {
        {AbilityId::LongShot, {E::Damage{9}}},
        {AbilityId::SpiritualWithdrawal,
         {E::Shield{S::Invulnerability, turns(2)}, E::Shield{S::Immunity, turns(2)}, E::Silence{turns(2)},
          E::Immobilization{turns(2)}, E::Stabilization{turns(2)}, E::Heal{30}}},
        {AbilityId::Charge, {E::Damage{10}, E::MoveToPosition{}, E::Aoe{A::OnTheWay{}}}},
        {AbilityId::Rage, {E::Damage{40}, E::Aoe{A::BasicWithoutCenter{2}}, change(K::Dodge, -40, turns(2))}},
        {AbilityId::BeadyEyes, {change(K::PO, 1, forever())}},
        {AbilityId::ZoneTrap, {E::Trap{T::AoeDamage{10, 1}}, E::Aoe{A::Basic{1}}}},
        {AbilityId::ManaAbuse, {E::Damage{18}, change(K::PA, -2, turns(2)), change_self(K::PA, 2, turns(2))}},
        {AbilityId::Bubble,
         {E::Damage{6}, E::AdditionnalDamage{6, R::IfHaveDot{}}, E::AdditionnalDamage{12, R::IfMaxHealth{}}}},
        {AbilityId::WarChest, {E::AddGold{500, R::SelfHasLessHealthThan{11}}}},
        {AbilityId::Sacrifice, {E::Death{}, E::Resurrection{}}},
        {AbilityId::GreedGold, {E::AddGold{100, R::Always{}}}},
    };
    for (const Case& c : cases) {
        // Equality covers the kind of each effect, its values and its place in the list, so
        // swapping two effects fails too.
        EXPECT_EQ(ability_effects(c.ability), c.effects) << model::name(c.ability);
    }
}

// Each pair has the same effects but must stay two distinct abilities: the first pair differs in
// reach, the second in constraints.
TEST(AbilityEffects, SharedDefinitionsDifferOnlyOutsideTheEffects) {
    EXPECT_EQ(ability_effects(AbilityId::Invisibility), ability_effects(AbilityId::InvisibilityOfOthers));
    EXPECT_EQ(ability_effects(AbilityId::Transposition), ability_effects(AbilityId::Heeling));
    EXPECT_NE(ability_reach(AbilityId::Invisibility), ability_reach(AbilityId::InvisibilityOfOthers));
    EXPECT_NE(ability_constraints(AbilityId::Transposition), ability_constraints(AbilityId::Heeling));
}

TEST(AbilityEffects, CoverEveryEffectVariantButTheServerOnlyOnes) {
    std::set<std::size_t> seen;
    for (std::size_t i = 0; i < model::ability_id_count; ++i) {
        for (const E& effect : ability_effects(static_cast<AbilityId>(i))) {
            // index() tells which alternative the effect holds, and the set drops the repeats.
            seen.insert(effect.index());
        }
    }
    std::set<std::size_t> expected;
    for (std::size_t v = 0; v < model::ability_effect_variant_count; ++v) {
        expected.insert(v);
    }
    // The two exceptions are looked up through a default-built value, so the test doesn't depend
    // on their position in the variant. The final comparison works both ways: it fails if another
    // variant is used by no ability, and also if one of these two turns up in an ability.
    expected.erase(E(E::RecordedPosition{}).index());
    expected.erase(E(E::PossessedBy{}).index());
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace rules::test
