/*
 * Pins the exact English texts produced for effects, triggers, durations, characteristics,
 * constraints and names. Most tests are tables that pair a value with its full text, compared
 * character by character. Effect texts are assembled from smaller pieces, so a change in how
 * durations, signed values or triggers are worded shows up in many effect rows as well as in the
 * tests for the short texts. Some functions are called with a string to append to, others return a
 * new one, and effect_description is used in both ways.
 */
#include "rules/texts.hpp"

#include <gtest/gtest.h>

#include "builders.hpp"
#include "rules/abilities.hpp"
#include "rules/constraint.hpp"

namespace rules::test {
namespace {

using K = CharacteristicKind;
using A = model::AreaShape;
using D = model::SpecialDamageKind;
using F = model::EffectTargetFilter;
using G = model::GlyphEffect;
using H = model::AbilityEffectSpecialHeal;
using M = model::DisplacementKind;
using R = model::EffectTrigger;
using S = model::SpecialState;
using T = model::AbilityEffectTrap;

// Wording is compared verbatim, spelling included, so editing a template means editing its row
// here too. Where one effect type has several variants, such as special damage, areas, traps or
// triggers, the variants have rows of their own, because each picks its own sentence.
TEST(EffectDescription, EveryTemplateFilled) {
    struct Case {
        E effect;
        const char* text;
    };
    // Positive amounts get a plus sign, zero gets no sign and negative ones keep their minus, as
    // in "+1 PO", "0 Power" and "-15 Resistance". Some kinds are invoked with "the" and others
    // with "a". The area trap takes damage 10 before size 1, but its text names the size first.
    // Basic and BasicWithoutCenter share one sentence. PossessedBy does not show its identifier. A
    // saved position prints full 64-bit coordinates. An Always trigger adds nothing, so "Gain 100
    // gold" ends without a trailing space.
    const Case cases[] = {
        {E::Damage{12}, "Do 12 damage to the target"},
        {E::SpecialDamage{D::ToSelf{25}}, "Do 25 damage to self"},
        {E::SpecialDamage{D::ToSelfPercentTargetCurrentHealth{50}},
         "Do damage to self for 50% of target current health. Damage are not affected by power or resistance"},
        {E::SpecialDamage{D::PercentCurrentHealth{25}},
         "Do damage to target for 25% of target current health. Damage are not affected by power or resistance"},
        {E::SpecialDamage{D::PercentMaxHealth{20}},
         "Do damage to target for 20% of target max health. Damage are not affected by power or resistance"},
        {E::SpecialDamage{D::PercentMissingHealth{15}},
         "Do damage to target for 15% of target missing health. Damage are not affected by power or resistance"},
        {E::SpecialDamage{D::PercentByDamageReceivedOnTurn{75}},
         "Do damage to target for 75% of total damage the target received this turn. Damage are not affected by "
         "power or resistance"},
        {change(K::PO, 1, forever()), "Target gets +1 PO forever"},
        {change(K::PA, 1, turns(1)), "Target gets +1 PA for 1 turns"},
        {change(K::Power, 0, turns(1)), "Target gets 0 Power for 1 turns"},
        {change_self(K::Resistance, -15, turns(4)), "Caster gets -15 Resistance for 4 turns"},
        {E::MoveToPosition{}, "Directly move to the selected position"},
        {E::SwapPosition{}, "Swap position with target"},
        {E::SwapPositionWhenDamaged{turns(6)}, "When damaged, swap position with the caster, for 6 turns"},
        {E::Lift{}, "Lift the target"},
        {E::Throw{}, "Throw the lifted target"},
        {E::ApplyMany{F::All{}}, "Apply to all heros"},
        {E::ApplyMany{F::Injured{}}, "Apply to all injured heros"},
        {E::ApplyMany{F::Allies{}}, "Apply to all allies"},
        {E::ApplyMany{F::NewHero{turns(2)}}, "Apply to new hero when spawning, for 2 turns"},
        {E::Invisibility{turns(6)}, "Get invisibility for 6 turns"},
        {E::RevealInvisibility{}, "Reveal invisible enemies"},
        {E::Silence{turns(2)}, "Target cannot cast abilities for 2 turns"},
        {E::Immobilization{forever()}, "Target cannot move forever"},
        {E::Aoe{A::Basic{2}}, "Apply on an area of size 2"},
        {E::Aoe{A::BasicWithoutCenter{2}}, "Apply on an area of size 2"},
        {E::Aoe{A::Front{3}}, "Apply on a front area of size 3"},
        {E::Aoe{A::FrontLine{4}}, "Apply on a line of size 4"},
        {E::Aoe{A::OnTheWay{}}, "Apply to all unit next to the movement path"},
        {E::Move{M::Push{3}}, "Push target for 3 cells"},
        {E::Move{M::Pull{1}}, "Pull target for 1 cells"},
        {E::Move{M::Scatter{2}}, "Scatter all targets from center, for 2 cells"},
        {E::MoveBySymmetry{}, "Move everybody by central symetry"},
        {E::Glyph{G::Damage{10}, turns(4)},
         "Put a glyph doing 10 damage that are not affected by power or resistance, for 4 turns"},
        {E::Glyph{G::Reach{1}, forever()}, "Put a glyph of +1 Reach, forever"},
        {E::Glyph{G::PA{-2}, forever()}, "Put a glyph of -2 PA, forever"},
        {E::Glyph{G::PM{0}, turns(3)}, "Put a glyph of 0 PM, for 3 turns"},
        {E::Glyph{G::Health{20}, turns(6)}, "Put a glyph restoring 20 health, for 6 turns"},
        {E::Dot{4, turns(4)}, "Do 4 at the beggining of each turn, for 4 turns"},
        {E::Heal{30}, "Heal the target for 30"},
        {E::SpecialHeal{H::Regenerate{3, turns(6)}}, "Restore 3 health at beggining of turn, for 6 turns"},
        {E::SpecialHeal{H::HealByDamage{5}}, "Do 5 damage and restore as much life"},
        {E::SpecialHeal{H::PercentMissingHealth{100}}, "Restore 100% missing health"},
        {E::DisableRange{turns(2)}, "Reduce target reach to 1 max, for 2 turns"},
        {E::Invocation{InvocationKind::Apprentice}, "Invoke the Apprentice"},
        {E::Invocation{InvocationKind::MagicDial}, "Invoke a MagicDial"},
        {E::Invocation{InvocationKind::Double}, "Invoke a Double"},
        {E::Invocation{InvocationKind::Sincere}, "Invoke the Sincere"},
        {E::Invocation{InvocationKind::Tree}, "Invoke the Tree"},
        {E::Invocation{InvocationKind::Diciple}, "Invoke the Diciple"},
        {E::Invocation{InvocationKind::DragonRobot}, "Invoke the DragonRobot"},
        {E::Invocation{InvocationKind::Workbench}, "Invoke a Workbench"},
        {E::Invocation{InvocationKind::Greed}, "Invoke a Greed"},
        {E::Trap{T::Damage{18}}, "Put an invisible trap doing 18 damage if triggered"},
        {E::Trap{T::Death{}}, "Put a trap killing if triggered"},
        {E::Trap{T::AoeDamage{10, 1}}, "Put an invisible trap with an area of size 1 doing 10 damage if triggered"},
        {E::Death{}, "Kill the target"},
        {E::Fog{turns(6)}, "Create a fog that hide all unit inside, for 6 turns"},
        {E::Stabilization{forever()}, "Target cannot be moved or lift by abilities forever"},
        {E::PoisonAction{1, turns(6)}, "Do 1 damage for each 1 PA used by target, for 6 turns"},
        {E::AdditionnalDamage{5, R::OnDamageReceived{turns(2)}},
         "Do 5 damage to target when target receive damage, for 2 turns"},
        {E::AdditionnalDamage{12, R::IfMaxHealth{}}, "Do 12 damage to target only if target has maximum health"},
        {E::AdditionnalDamage{6, R::IfHaveDot{}}, "Do 6 damage to target only if target has some damage on time"},
        {E::AdditionnalDamage{16, R::TargetHasMoreHealthThan{79}},
         "Do 16 damage to target only if target has more health than 79"},
        {E::AdditionnalDamage{8, R::NoHeroAdjacent{}}, "Do 8 damage to target only if there is no hero adjacent"},
        {E::AdditionnalDamage{20, R::OnHeroSpawn{turns(1)}},
         "Do 20 damage to target when any hero is invoked, for 1 turns"},
        {E::SwapDamageAndHeal{turns(2)}, "Reverse damage and healing for 2 turns"},
        {E::Resurrection{}, "Resurect previous dead ally"},
        {E::Shield{S::Invulnerability, turns(2)}, "Target cannot receive damage, for 2 turns"},
        {E::Shield{S::Immunity, turns(2)},
         "Target cannot receive effect of enemy abilities other than damage, for 2 turns"},
        {E::Shield{S::ReflectDamage, forever()}, "Target reflect damage to caster, forever"},
        {E::Shield{S::Untargetable, turns(2)}, "Target cannot be targetted by abilities, for 2 turns"},
        {E::Shield{S::InvulnerabilityToRangeAttack, turns(2)},
         "Target cannot receive damage of hero not next to him, for 2 turns"},
        {E::CannotTargetCaster{turns(2)}, "Units affected by this ability cannot target the caster for 2 turns"},
        {E::LoseBonus{turns(2)}, "Lose all bonus from abilities and equipments for 2 turns"},
        {E::OnlyAttackCaster{turns(2)}, "Target can only attack the caster for 2 turns"},
        {E::Disenchant{}, "Disenchant the target"},
        {E::DisenchantEnemyEffects{}, "Remove effect casted by enemies on target"},
        {E::DisableSummonHero{turns(2)}, "Target cannot invoke allies nearby for 2 turns"},
        {E::Unsummon{60}, "Do 60 damage"},
        {E::MutateDecor{model::CellKind::Occulting}, "Transform cell to an occulting cell"},
        {E::MutateDecor{model::CellKind::NonOcculting}, "Transform cell to a non occulting cell"},
        {E::MutateDecor{model::CellKind::Forbidden}, "Transform into a forbidden cell"},
        {E::ChainAbility{}, "Next ability will hit all nearby heros recursively"},
        {E::DecreaseCooldown{2}, "Decrease ability cooldown by 2"},
        {E::CancelHeroCallCooldown{}, "Cancel all cooldown to cast hero"},
        {E::SavePosition{turns(5)}, "Save the position for 5 turns"},
        {E::RecordedPosition{{3, 4}, turns(2)}, "Saved position (3, 4) for 2 turns"},
        {E::RecordedPosition{{18446744073709551615u, 0}, forever()}, "Saved position (18446744073709551615, 0) forever"},
        {E::MoveToRecordPosition{}, "Move the target to the previous saved position"},
        {E::AddGold{100, R::Always{}}, "Gain 100 gold"},
        {E::AddGold{500, R::SelfHasLessHealthThan{11}}, "Gain 500 gold only if caster has less health than 11"},
        {E::AddGold{200, R::OnEnnemyHitted{}}, "Gain 200 gold only if an enemy is hitted"},
        {E::Etheration{turns(6)}, "Lose all blocking, cannot be blocked and can pass through heroes for 6 turns."},
        {E::Possession{}, "Hide into target"},
        {E::PossessedBy{"c-17"}, "Possessed: a hero is hidden inside"},
        {E::AlliesSeeThrough{turns(2)}, "Does not block friendly line of sight for 2 turns"},
        {E::ControlTarget{turns(1)}, "Control an enemy target"},
        {E::MoveNextToAlly{}, "Move next to an ally"},
    };
    for (const Case& c : cases) {
        // The text itself identifies the row on failure, so the table needs no label column.
        EXPECT_EQ(effect_description(c.effect), c.text);
    }
}

// The two-argument form adds to what the string already holds and puts nothing in between. Spaces,
// commas or line breaks between effects are left to the caller.
TEST(EffectDescription, AppendsWithoutSeparator) {
    std::string text = "Effects: ";
    // The largest 32-bit unsigned amount: a conversion to a signed 32-bit type on the way would
    // print -1.
    effect_description(E::Heal{4294967295u}, text);
    effect_description(E::AddGold{7, R::Always{}}, text);
    EXPECT_EQ(text, "Effects: Heal the target for 4294967295Gain 7 gold");
}

// Runs over the real ability data instead of a table, so it also covers values and combinations
// that no row above lists. An ability without effects adds no check.
TEST(EffectDescription, EveryAbilityEffectReadsAsPlainText) {
    for (std::size_t i = 0; i < model::ability_id_count; ++i) {
        for (const E& effect : ability_effects(static_cast<AbilityId>(i))) {
            const std::string text = effect_description(effect);
            EXPECT_FALSE(text.empty()) << model::name(static_cast<AbilityId>(i));
            // A leftover "{}" means that a template has more placeholders than the values filled
            // into it.
            EXPECT_EQ(text.find("{}"), std::string::npos) << text;
            // A trailing space would come from a separator written before an optional part that
            // turned out empty, such as the text of an Always trigger.
            EXPECT_NE(text.back(), ' ') << text;
        }
    }
}

TEST(ShortTexts, TriggersCharacteristicsAndDurations) {
    // The empty text tells an effect that there is no condition to mention, so it must also leave
    // out the space before it.
    EXPECT_EQ(trigger_description(R::Always{}), "");
    // The trigger carries its own duration after a comma. AdditionnalDamage puts this whole phrase
    // behind its damage text.
    EXPECT_EQ(trigger_description(R::OnHeroSpawn{forever()}), "when any hero is invoked, forever");
    // The value is given as kind then amount, but the label shows the amount first.
    EXPECT_EQ(characteristic_label({K::Power, 10}), "+10 Power");
    EXPECT_EQ(characteristic_label({K::PM, -1}), "-1 PM");
    EXPECT_EQ(characteristic_label({K::Dodge, 0}), "0 Dodge");
    // This value has no positive counterpart in 32 bits, so code that negated it to print the
    // digits after a minus sign would overflow.
    EXPECT_EQ(characteristic_label({K::Invocation, std::numeric_limits<std::int32_t>::min()}),
              "-2147483648 Invocation");
    // One fixed amount for the listed kinds, so a failing row can only come from the kind's name.
    const std::pair<K, const char*> kinds[] = {{K::PA, "+3 PA"},         {K::PM, "+3 PM"},
                                               {K::PO, "+3 PO"},         {K::Health, "+3 Health"},
                                               {K::Power, "+3 Power"},   {K::Healing, "+3 Healing"},
                                               {K::Resistance, "+3 Resistance"}, {K::Blocking, "+3 Blocking"},
                                               {K::Dodge, "+3 Dodge"},   {K::Invocation, "+3 Invocation"}};
    for (const auto& [kind, text] : kinds) {
        EXPECT_EQ(characteristic_label({kind, 3}), text);
    }
    // "forever" stands without "for", which is why the duration text carries that word itself and
    // sentences simply place it after a space or a comma.
    EXPECT_EQ(duration_text(forever()), "forever");
    // There is no singular form: one turn also reads "turns". Zero is printed like any other
    // count.
    EXPECT_EQ(duration_text(turns(1)), "for 1 turns");
    EXPECT_EQ(duration_text(turns(0)), "for 0 turns");
}

TEST(Names, IdentifiersAndHeroes) {
    std::string text = "> ";
    // Names are appended to the string, which is why the prompt and the spaces added in between
    // survive in the result.
    ability_name(AbilityId::ITake, text);
    text += ' ';
    ability_name(AbilityId::Heeling, text);
    text += ' ';
    equipment_name(EquipmentId::Yaourt, text);
    // Identifiers appear exactly as they are spelled in the code.
    EXPECT_EQ(text, "> ITake Heeling Yaourt");

    EXPECT_EQ(class_name(HeroClass::Necromancer), "Necromancer");
    struct Case {
        model::Hero hero;
        const char* shown;
    };
    // A regular hero shows its given name, or its class when it has none. A Double follows the
    // same rule but falls back to "Double", not to its class, Thief. A MagicDial ignores the name
    // it was given and shows its kind. The kind is split into words here, "Magic Dial", whereas
    // the effect text above keeps "MagicDial" in one piece.
    const Case cases[] = {
        {hero(HeroClass::Ghost, {}, {}, "Casper"), "Casper"},
        {hero(HeroClass::Ghost), "Ghost"},
        {summon(InvocationKind::Double, HeroClass::Thief, "Bob"), "Bob"},
        {summon(InvocationKind::Double, HeroClass::Thief), "Double"},
        {summon(InvocationKind::MagicDial, HeroClass::Wizard, "Named"), "Magic Dial"},
        {summon(InvocationKind::DragonRobot), "Dragon Robot"},
        {summon(InvocationKind::Apprentice), "Apprentice"},
        {summon(InvocationKind::Greed), "Greed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hero_display_name(c.hero), c.shown);
    }
    // The quotes inside the name must come through unescaped, and the Troll in the squad leaves no
    // trace in the text.
    model::Squad squad{"Night \"Owls\"", {hero(HeroClass::Troll)}};
    EXPECT_EQ(squad_text(squad), "Night \"Owls\"");
}

TEST(Names, ConstraintTexts) {
    using C = AbilityConstraint;
    // Each constraint maps to one fixed sentence without values to fill in. Some sentences speak
    // about casting and others about which units the effects apply to: OnlyOnFreeCell limits where
    // the ability can be cast, while OnlyOnEnemies limits who is affected.
    const std::pair<C, const char*> cases[] = {
        {C::InLine, "Casted in line"},
        {C::OncePerHero, "Can be casted only one per hero"},
        {C::ThroughObstacles, "Can be casted through occulting cells and hero"},
        {C::FixedReach, "Reach cannot be increased"},
        {C::OnlyOnInvocation, "Effects apply only on invocation"},
        {C::OnlyOnFreeCell, "Can be casted only on free cells"},
        {C::OnlyOnOccultingCell, "Can be casted only on occulting cells"},
        {C::OnlyOnEnemies, "Effects apply only on ennemies"},
        {C::OnlyOnAllies, "Effects apply only on allies"},
    };
    for (const auto& [constraint, text] : cases) {
        EXPECT_EQ(constraint_description(constraint), text);
    }
}

}  // namespace
}  // namespace rules::test
