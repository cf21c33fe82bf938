/*
 * Holds the ability data as one constexpr array and hands out rows by id. The array is built at
 * compile time from the fx makers, then ability_table_is_sound walks it inside a static_assert, so
 * a misplaced or incomplete row stops the build. ability_row relies on that check: it uses the id
 * itself as the index and does no search. A new ability therefore touches several places together:
 * the id enumeration, the row at the matching position, ability_count and, if the row has
 * constraints, the total in the check.
 */
#pragma once

// Every ability: gold price, activation cost in PA, reach, cooldown,
// casting constraints and effects, one row per ability id in id order.

#include <array>
#include <cstdint>

#include "rules/constraint.hpp"
#include "rules/detail/checked.hpp"
#include "rules/detail/effect_def.hpp"
#include "rules/detail/fixed_list.hpp"

namespace rules::detail {

// Fixes the array's size, so it has to grow with the rows. Too many rows do not compile. With too
// few, the array is filled up with zeroed rows whose id is 0 and whose effect list is empty, and
// the soundness check rejects them.
inline constexpr std::size_t ability_count = 179;
// Ties the table to the data model: an id added there without a row here fails at this line,
// before the table is even built.
static_assert(ability_count == model::ability_id_count);
// SpiritualWithdrawal sets this bound with its two shields, silence, immobilization, stabilization
// and heal. A row with a seventh effect needs a larger value, which widens the list in all 179
// rows.
inline constexpr std::size_t max_ability_effects = 6;
// Jump, Charge and Teleport reach this bound with two constraints; the other rows have one or
// none.
inline constexpr std::size_t max_ability_constraints = 2;
// Zero is free to serve as the marker because the real cooldowns in the table run from 1 to 6.
// Code that reads the field has to treat 0 as the absence of a cooldown and not as a very short
// one.
inline constexpr std::uint8_t no_cooldown = 0;  // no ability has a cooldown of 0

// The rows are written as positional braces, so the field order here is the column order of the
// table. Four neighbouring fields share one integer type: swapping two of them here would still
// compile and would silently exchange, say, the PA cost and the least reach of the abilities.
struct AbilityRow {
    // Repeats the row's own position. Lookups do not read it; it is there so that the soundness
    // check can compare it with the index.
    model::AbilityId id;
    // Prices go up to 500, more than eight bits can hold. The rows of the summoned creatures carry
    // 0, so such an ability adds nothing if a hero lists it, while hero_cost skips the lists of a
    // summon altogether.
    std::uint16_t gold;
    // Must lie between 1 and 7 or the build fails. Rage, at 7, is the one row on the upper bound.
    std::uint8_t pa_cost;
    // Both ends of the reach belong to the row, and the lower one may be 0, as for Healing with 0
    // to 2. It may equal max_reach but not exceed it.
    std::uint8_t min_reach;
    // Equal to min_reach when a single distance is meant: RealBullet has 5 and 5, GoodHit 1 and 1.
    // The largest value is 64, for FastWalk.
    std::uint8_t max_reach;
    // Holds no_cooldown or a value from 1 to 6. The soundness check does not look at it, so a
    // mistyped cooldown gets past the build.
    std::uint8_t cooldown;
    // May be empty, which is the case for most rows. The check counts the rows where it is not, so
    // giving a first constraint to an ability, or taking its last one away, also means changing
    // the expected total.
    FixedList<AbilityConstraint, max_ability_constraints> constraints;
    // Must hold at least one record. What an ability does is spread over several of them:
    // FlamingArrow has damage(20) and, as a record of its own, aoe(front_line(4)), so the damage
    // record alone does not tell that an area is involved.
    FixedList<EffectDef, max_ability_effects> effects;
};

// clang-format off
inline constexpr std::array<AbilityRow, ability_count> ability_table = [] {
    using Id = model::AbilityId;
    using C = AbilityConstraint;
    using Summon = model::InvocationKind;
    // The columns are id, gold, PA cost, least reach, greatest reach, cooldown, constraints and
    // effects. LongShot thus reads as 200 gold, 3 PA, reach 5 to 9, no cooldown, no constraints
    // and 9 damage. The outer braces belong to std::array and the inner ones to the array it
    // wraps. Building the value inside a lambda keeps the short aliases Id, C and Summon out of
    // the namespace, where other headers would see them. Rows stay in id order, so a new one goes
    // where its id falls and not simply under a fitting heading.
    return std::array<AbilityRow, ability_count>{{
    // Bowman
    {Id::LongShot, 200, 3, 5, 9, no_cooldown, {}, {fx::damage(9)}},
    {Id::ShortShot, 200, 3, 2, 6, no_cooldown, {}, {fx::damage(12)}},
    {Id::BeadyEyes, 200, 3, 0, 1, 4, {}, {fx::change_characteristic(stat(Kind::PO, 1), forever)}},
    {Id::Blindly, 250, 1, 4, 8, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::PO, -1), turns(4))}},
    {Id::RecoilShot, 250, 3, 2, 5, no_cooldown, {C::InLine}, {fx::move(displacement::push(3))}},
    {Id::ScatterShot, 250, 3, 1, 5, no_cooldown, {}, {fx::move(displacement::scatter(2)), fx::aoe(area::basic(1))}},
    {Id::GeneralCessation, 150, 3, 0, 0, 3, {}, {fx::change_characteristic(stat(Kind::PO, -1), turns(4)), fx::apply_many(target_filter::all)}},
    {Id::IncendiaryFire, 200, 4, 2, 6, no_cooldown, {}, {fx::damage(12), fx::aoe(area::basic(2))}},
    {Id::FlamingArrow, 300, 5, 3, 7, no_cooldown, {C::InLine}, {fx::damage(20), fx::aoe(area::front_line(4))}},
    {Id::ViewAid, 300, 6, 1, 2, 4, {}, {fx::glyph(glyph::reach(1), forever)}},
    {Id::SuddenDexterity, 100, 2, 0, 1, 4, {}, {fx::change_characteristic(stat(Kind::Dodge, 100), turns(4))}},
    {Id::SlowingArrow, 300, 3, 1, 3, no_cooldown, {}, {fx::damage(6), fx::change_characteristic(stat(Kind::PA, -1), turns(2)), fx::change_characteristic(stat(Kind::PM, -1), turns(2))}},
    // Warrior
    {Id::GoodHit, 200, 3, 1, 1, no_cooldown, {}, {fx::damage(15)}},
    {Id::CelestialHit, 200, 4, 1, 4, no_cooldown, {}, {fx::damage(15), fx::aoe(area::basic(1))}},
    {Id::Jump, 150, 2, 1, 2, 1, {C::FixedReach, C::OnlyOnFreeCell}, {fx::move_to_position}},
    {Id::Vitality, 250, 6, 0, 0, 4, {}, {fx::change_characteristic(stat(Kind::Health, 30), forever)}},
    {Id::Mutilation, 100, 1, 0, 0, no_cooldown, {}, {fx::damage(5), fx::change_characteristic(stat(Kind::Power, 15), turns(2))}},
    {Id::Amplification, 100, 2, 0, 1, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Power, 15), turns(2))}},
    {Id::Heeling, 200, 1, 1, 1, no_cooldown, {}, {fx::swap_position}},
    {Id::Rage, 200, 7, 0, 0, no_cooldown, {}, {fx::damage(40), fx::aoe(area::basic_without_center(2)), fx::change_characteristic(stat(Kind::Dodge, -40), turns(2))}},
    {Id::LittleHit, 150, 1, 1, 1, no_cooldown, {}, {fx::damage(3), fx::change_characteristic(stat(Kind::Dodge, -20), turns(2))}},
    {Id::Charge, 200, 4, 1, 4, no_cooldown, {C::InLine, C::OnlyOnFreeCell}, {fx::damage(10), fx::move_to_position, fx::aoe(area::on_the_way)}},
    {Id::PowerScream, 150, 2, 0, 0, 1, {}, {fx::aoe(area::basic(2)), fx::change_characteristic(stat(Kind::Power, 15), turns(2))}},
    {Id::Concentration, 150, 3, 0, 0, 1, {}, {fx::aoe(area::basic(2)), fx::change_characteristic(stat(Kind::Resistance, 20), turns(4))}},
    // Wizard
    {Id::Fireball, 400, 4, 2, 5, no_cooldown, {}, {fx::damage(15), fx::aoe(area::basic(3)), fx::dot(4, turns(4))}},
    {Id::MagicalExpert, 250, 1, 0, 0, 1, {}, {fx::change_characteristic(stat(Kind::Power, 20), turns(6))}},
    {Id::IceSpike, 350, 2, 1, 3, no_cooldown, {}, {fx::damage(8), fx::change_characteristic(stat(Kind::PM, -1), turns(2))}},
    {Id::EvilFog, 250, 5, 1, 4, no_cooldown, {}, {fx::damage(5), fx::change_characteristic(stat(Kind::PA, -1), turns(2)), fx::aoe(area::basic(2))}},
    {Id::SpiritualWithdrawal, 100, 2, 0, 0, 3, {}, {fx::shield(state::invulnerability, turns(2)), fx::shield(state::immunity, turns(2)), fx::silence(turns(2)), fx::immobilization(turns(2)), fx::stabilization(turns(2)), fx::heal(30)}},
    {Id::PsychicAttack, 350, 4, 3, 5, no_cooldown, {}, {fx::damage(10), fx::disable_range(turns(2))}},
    {Id::Kindling, 200, 3, 1, 5, 3, {}, {fx::glyph(glyph::damage(10), turns(4)), fx::aoe(area::basic(2))}},
    {Id::Apprentice, 300, 4, 1, 1, 4, {}, {fx::invocation(Summon::Apprentice)}},
    {Id::Weakness, 150, 1, 1, 5, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Power, -10), turns(2))}},
    {Id::LightingBolt, 200, 4, 1, 6, no_cooldown, {C::InLine}, {fx::damage(18)}},
    {Id::MagicDial, 250, 2, 1, 1, no_cooldown, {}, {fx::invocation(Summon::MagicDial)}},
    {Id::FireDust, 300, 6, 1, 5, no_cooldown, {}, {fx::damage(10), fx::change_characteristic(stat(Kind::PM, -1), turns(2)), fx::aoe(area::basic(2))}},
    // Thief
    {Id::Invisibility, 250, 4, 0, 1, 4, {}, {fx::invisibility(turns(6))}},
    {Id::InvisibilityOfOthers, 200, 4, 1, 3, 4, {}, {fx::invisibility(turns(6))}},
    {Id::DeathTrap, 500, 6, 1, 1, 5, {}, {fx::trap(trap::death)}},
    {Id::Fear, 250, 1, 1, 1, no_cooldown, {}, {fx::move(displacement::push(1))}},
    {Id::DeepFear, 400, 2, 1, 1, no_cooldown, {}, {fx::move(displacement::push(4))}},
    {Id::Haze, 100, 2, 1, 3, 4, {}, {fx::fog(turns(6)), fx::aoe(area::basic(3))}},
    {Id::TreacherousBlow, 200, 3, 1, 1, no_cooldown, {}, {fx::damage(10), fx::dot(3, turns(6)), fx::change_characteristic(stat(Kind::Resistance, -10), turns(2))}},
    {Id::Harassment, 100, 1, 1, 1, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Resistance, -10), turns(2)), fx::change_characteristic(stat(Kind::Dodge, -20), turns(2))}},
    {Id::ZoneTrap, 250, 3, 1, 4, no_cooldown, {}, {fx::trap(trap::aoe_damage(10, 1)), fx::aoe(area::basic(1))}},
    {Id::SurgicalTrap, 250, 3, 1, 5, no_cooldown, {}, {fx::trap(trap::damage(18))}},
    {Id::Double, 200, 6, 1, 1, 4, {}, {fx::invocation(Summon::Double)}},
    {Id::OrbitalAttack, 200, 5, 1, 1, no_cooldown, {}, {fx::damage(35)}},
    // Robot
    {Id::Lift, 150, 3, 1, 1, no_cooldown, {}, {fx::lift}},
    {Id::Throw, 200, 3, 1, 4, no_cooldown, {}, {fx::throw_target}},
    {Id::BadThrow, 100, 3, 1, 4, no_cooldown, {}, {fx::throw_target, fx::damage(16), fx::change_characteristic(stat(Kind::PM, -2), turns(2))}},
    {Id::Stabilization, 100, 2, 0, 1, 4, {}, {fx::stabilization(forever), fx::change_characteristic(stat(Kind::Blocking, 20), forever)}},
    {Id::Headbutt, 200, 3, 1, 1, no_cooldown, {}, {fx::damage(15), fx::move(displacement::push(1))}},
    {Id::CatchUp, 100, 1, 1, 3, no_cooldown, {C::InLine}, {fx::move(displacement::pull(1))}},
    {Id::Fragility, 150, 2, 1, 6, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Resistance, -15), turns(4))}},
    {Id::Laser, 200, 4, 1, 6, no_cooldown, {C::InLine}, {fx::damage(15), fx::aoe(area::front_line(3))}},
    {Id::Energizer, 100, 3, 0, 0, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Blocking, 100), turns(2)), fx::change_characteristic(stat(Kind::Resistance, 80), turns(2))}},
    {Id::Protocannon, 250, 6, 1, 6, no_cooldown, {}, {fx::damage(25), fx::change_characteristic(stat(Kind::Power, -30), turns(2))}},
    {Id::Thermoblast, 150, 1, 1, 4, no_cooldown, {C::OncePerHero}, {fx::poison_action(1, turns(6))}},
    {Id::Ahead, 100, 4, 1, 1, no_cooldown, {}, {fx::move(displacement::push(1)), fx::aoe(area::front(3))}},
    {Id::ChemicalAttack, 350, 3, 1, 3, no_cooldown, {}, {fx::additionnal_damage(5, trigger::on_damage_received(turns(2)))}},
    // Necromancer
    {Id::ViciousHit, 200, 3, 1, 2, no_cooldown, {}, {fx::special_damage(special_damage::percent_current_health(25))}},
    {Id::HellDamage, 200, 3, 0, 0, 1, {}, {fx::additionnal_damage(20, trigger::on_hero_spawn(turns(1))), fx::aoe(area::basic(2))}},
    {Id::Morbidity, 300, 5, 0, 0, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Health, 5), forever), fx::aoe(area::basic(2)), fx::special_damage(special_damage::to_self(50))}},
    {Id::PoisonousWish, 250, 5, 1, 4, no_cooldown, {}, {fx::dot(3, turns(8)), fx::aoe(area::basic(1))}},
    {Id::HeartShare, 150, 4, 0, 0, no_cooldown, {}, {fx::special_damage(special_damage::to_self(25)), fx::heal(20), fx::aoe(area::basic_without_center(2))}},
    {Id::Punishing, 350, 4, 1, 1, no_cooldown, {}, {fx::damage(40), fx::special_damage(special_damage::to_self(25))}},
    {Id::StealHealth, 150, 2, 1, 1, no_cooldown, {}, {fx::special_heal(special_heal::heal_by_damage(5))}},
    {Id::UnhealthyInversion, 150, 2, 0, 0, 4, {}, {fx::swap_damage_and_heal(turns(2)), fx::aoe(area::basic(2))}},
    {Id::VorpalSpikes, 250, 1, 1, 8, no_cooldown, {C::OncePerHero}, {fx::damage(3), fx::change_characteristic(stat(Kind::Healing, -30), turns(6))}},
    {Id::Hysteria, 350, 2, 1, 1, no_cooldown, {}, {fx::damage(6), fx::special_damage(special_damage::percent_missing_health(15))}},
    {Id::Teleport, 150, 4, 1, 6, 4, {C::OnlyOnFreeCell, C::ThroughObstacles}, {fx::move_to_position}},
    {Id::Calamity, 300, 5, 1, 3, 4, {}, {fx::special_damage(special_damage::percent_by_damage_received_on_turn(75))}},
    {Id::Sacrifice, 500, 6, 1, 1, 6, {C::OnlyOnAllies}, {fx::death, fx::resurrection}},
    // Druid
    {Id::SuddenTiredness, 150, 1, 1, 5, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::PA, -1), turns(2))}},
    {Id::ManaAbuse, 200, 5, 1, 3, no_cooldown, {C::OncePerHero}, {fx::damage(18), fx::change_characteristic(stat(Kind::PA, -2), turns(2)), fx::change_characteristic_self(stat(Kind::PA, 2), turns(2))}},
    {Id::ManaSource, 150, 6, 1, 3, 4, {}, {fx::glyph(glyph::pa(2), forever)}},
    {Id::ImmunityShield, 100, 3, 0, 2, 4, {}, {fx::shield(state::immunity, turns(2))}},
    {Id::ManaLeak, 200, 3, 1, 4, 1, {}, {fx::change_characteristic(stat(Kind::PA, -1), turns(2)), fx::aoe(area::basic(2))}},
    {Id::ManaTransfert, 250, 5, 0, 0, no_cooldown, {}, {fx::change_characteristic(stat(Kind::PA, 1), turns(2)), fx::aoe(area::basic(3))}},
    {Id::ViciousShield, 300, 2, 0, 4, 4, {}, {fx::shield(state::reflect_damage, turns(2))}},
    {Id::SincereCall, 250, 2, 1, 1, 4, {}, {fx::invocation(Summon::Sincere)}},
    {Id::GeneralSlowdown, 300, 3, 0, 0, 4, {}, {fx::change_characteristic(stat(Kind::PA, -3), turns(3)), fx::apply_many(target_filter::all)}},
    {Id::GenerousSpades, 200, 3, 2, 7, no_cooldown, {}, {fx::damage(9)}},
    {Id::Tree, 200, 2, 1, 4, no_cooldown, {}, {fx::invocation(Summon::Tree)}},
    {Id::ManaGift, 150, 4, 1, 3, no_cooldown, {}, {fx::change_characteristic(stat(Kind::PA, 2), turns(2))}},
    // Troll
    {Id::PowerfulBlow, 250, 4, 1, 1, no_cooldown, {}, {fx::damage(20), fx::change_characteristic(stat(Kind::PA, -1), turns(2)), fx::change_characteristic(stat(Kind::PM, -1), turns(2))}},
    {Id::AbominableCry, 300, 2, 0, 0, 2, {}, {fx::cannot_target_caster(turns(2)), fx::aoe(area::basic(2))}},
    {Id::CircularBlow, 150, 2, 0, 0, 1, {}, {fx::damage(15), fx::aoe(area::basic_without_center(1))}},
    {Id::StrangeHit, 250, 3, 1, 1, no_cooldown, {}, {fx::damage(10), fx::move(displacement::push(3))}},
    {Id::BellyBlow, 200, 4, 1, 1, no_cooldown, {}, {fx::damage(15), fx::change_characteristic(stat(Kind::Dodge, -40), turns(2)), fx::change_characteristic(stat(Kind::Blocking, -40), turns(2))}},
    {Id::DigATunnel, 150, 6, 1, 6, 4, {C::OnlyOnFreeCell}, {fx::move_to_position, fx::change_characteristic(stat(Kind::Dodge, -40), turns(2)), fx::aoe(area::basic_without_center(1))}},
    {Id::Intimidation, 100, 1, 1, 1, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Dodge, -10), turns(2)), fx::change_characteristic(stat(Kind::Power, -15), turns(2))}},
    {Id::Reinforcement, 100, 2, 0, 0, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Resistance, 10), turns(4))}},
    {Id::ITake, 150, 3, 1, 4, 4, {}, {fx::swap_position_when_damaged(turns(6))}},
    {Id::Slap, 150, 1, 1, 1, no_cooldown, {C::OncePerHero}, {fx::damage(5), fx::change_characteristic(stat(Kind::Dodge, -20), turns(2)), fx::change_characteristic(stat(Kind::Resistance, -20), turns(2))}},
    {Id::Smelling, 100, 3, 1, 5, no_cooldown, {}, {fx::reveal_invisibility, fx::aoe(area::basic(2))}},
    {Id::Fart, 200, 3, 0, 0, 1, {}, {fx::damage(10), fx::lose_bonus(turns(2)), fx::aoe(area::basic_without_center(2))}},
    {Id::AbjectBurp, 150, 6, 1, 1, no_cooldown, {}, {fx::silence(turns(2))}},
    // Mermaid
    {Id::SeaShield, 150, 3, 0, 1, 1, {}, {fx::shield(state::invulnerability, turns(2))}},
    {Id::Provocation, 150, 3, 1, 1, 2, {}, {fx::only_attack_caster(turns(2))}},
    {Id::NauticalCharm, 150, 2, 0, 0, 4, {}, {fx::apply_many(target_filter::all), fx::change_characteristic(stat(Kind::PM, 2), turns(2))}},
    {Id::Comfort, 150, 2, 0, 2, 2, {}, {fx::disenchant_enemy_effects}},
    {Id::MarineAnger, 250, 4, 1, 4, no_cooldown, {}, {fx::damage(12), fx::disenchant}},
    {Id::Bubble, 300, 2, 2, 5, no_cooldown, {}, {fx::damage(6), fx::additionnal_damage(6, trigger::if_have_dot), fx::additionnal_damage(12, trigger::if_max_health)}},
    {Id::MassiveAttack, 250, 3, 0, 0, 1, {}, {fx::damage(6), fx::apply_many(target_filter::injured)}},
    {Id::BlindAttack, 150, 3, 0, 0, 1, {}, {fx::damage(5), fx::apply_many(target_filter::all)}},
    {Id::Tsunami, 200, 6, 1, 1, no_cooldown, {}, {fx::damage(25), fx::aoe(area::front(2))}},
    {Id::Gift, 100, 6, 0, 4, 4, {}, {fx::heal(30)}},
    {Id::StopAll, 150, 3, 0, 0, 4, {}, {fx::shield(state::invulnerability, turns(2)), fx::apply_many(target_filter::all)}},
    {Id::Nervousness, 100, 1, 1, 7, 1, {}, {fx::disable_summon_hero(turns(2))}},
    // Scientist
    {Id::Diciple, 200, 4, 1, 1, no_cooldown, {}, {fx::invocation(Summon::Diciple)}},
    {Id::DragonRobot, 250, 4, 1, 1, no_cooldown, {}, {fx::invocation(Summon::DragonRobot)}},
    {Id::Unsummon, 250, 2, 1, 4, no_cooldown, {C::OnlyOnInvocation}, {fx::unsummon(60)}},
    {Id::Mutation1, 150, 3, 1, 4, no_cooldown, {C::OnlyOnFreeCell}, {fx::mutate_decor(cell::occulting)}},
    {Id::Mutation2, 100, 3, 1, 5, no_cooldown, {C::OnlyOnOccultingCell}, {fx::mutate_decor(cell::non_occulting)}},
    {Id::FastWalk, 150, 3, 0, 64, no_cooldown, {C::ThroughObstacles}, {fx::move_next_to_ally}},
    {Id::Knowledge, 150, 3, 0, 2, 4, {}, {fx::change_characteristic(stat(Kind::Invocation, 1), forever)}},
    {Id::EtherVial, 250, 2, 1, 4, 1, {}, {fx::damage(8), fx::additionnal_damage(16, trigger::target_has_more_health_than(79))}},
    {Id::Workbench, 150, 3, 1, 3, no_cooldown, {}, {fx::invocation(Summon::Workbench)}},
    {Id::ChainReaction, 250, 2, 0, 3, 1, {}, {fx::chain_ability}},
    {Id::ProgressShot, 200, 4, 2, 5, no_cooldown, {}, {fx::damage(12), fx::additionnal_damage(8, trigger::no_hero_adjacent)}},
    {Id::AcidBaseReaction, 200, 4, 1, 4, no_cooldown, {}, {fx::damage(15), fx::glyph(glyph::damage(10), turns(6))}},
    // Doctor
    {Id::Healing, 200, 3, 0, 2, no_cooldown, {}, {fx::heal(10)}},
    {Id::CareTechnique, 200, 3, 1, 2, no_cooldown, {}, {fx::heal(18), fx::special_damage(special_damage::to_self(10))}},
    {Id::Endurance, 250, 1, 0, 3, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::Resistance, 10), turns(4))}},
    {Id::Improve, 150, 3, 0, 2, 6, {}, {fx::change_characteristic(stat(Kind::PA, 1), forever)}},
    {Id::StopTheCarnage, 150, 3, 0, 3, no_cooldown, {}, {fx::disenchant}},
    {Id::Emphetamine, 200, 6, 0, 2, 6, {}, {fx::change_characteristic(stat(Kind::Health, 20), forever)}},
    {Id::FirstAid, 150, 3, 0, 3, 2, {}, {fx::glyph(glyph::health(20), turns(6))}},
    {Id::MedicalProgress, 200, 3, 0, 3, no_cooldown, {}, {fx::special_heal(special_heal::regenerate(3, turns(6)))}},
    {Id::Mute, 200, 6, 1, 1, 3, {}, {fx::silence(turns(2))}},
    {Id::MassHealing, 200, 4, 1, 1, no_cooldown, {}, {fx::heal(10), fx::apply_many(target_filter::all)}},
    {Id::MysticalCare, 100, 2, 0, 1, 4, {}, {fx::shield(state::reflect_damage, turns(2))}},
    {Id::SmallStrike, 100, 3, 1, 3, no_cooldown, {}, {fx::damage(8), fx::change_characteristic(stat(Kind::Healing, -20), turns(4))}},
    // Medium
    {Id::Transposition, 200, 2, 1, 5, no_cooldown, {C::OnlyOnAllies}, {fx::swap_position}},
    {Id::Deception, 200, 3, 1, 3, no_cooldown, {}, {fx::damage(10), fx::swap_position}},
    {Id::Poison, 200, 2, 1, 3, no_cooldown, {}, {fx::dot(2, turns(8))}},
    {Id::Finishing, 300, 3, 1, 1, no_cooldown, {}, {fx::special_damage(special_damage::percent_max_health(20)), fx::special_damage(special_damage::to_self_percent_target_current_health(50))}},
    {Id::DivineJudgment, 250, 4, 1, 1, no_cooldown, {}, {fx::damage(18), fx::change_characteristic_self(stat(Kind::Power, 20), turns(4)), fx::change_characteristic_self(stat(Kind::Resistance, 15), turns(4))}},
    {Id::PsychicDisorder, 150, 4, 1, 4, no_cooldown, {C::ThroughObstacles}, {fx::move_by_symmetry, fx::aoe(area::basic(2))}},
    {Id::Prediction, 300, 5, 0, 0, 3, {}, {fx::special_damage(special_damage::percent_max_health(50)), fx::apply_many(target_filter::new_hero(turns(2)))}},
    {Id::PsychicalIllness, 100, 2, 0, 4, 3, {}, {fx::decrease_cooldown(2)}},
    {Id::Attraction, 200, 3, 2, 8, no_cooldown, {C::InLine}, {fx::move(displacement::pull(3))}},
    {Id::AncestralCall, 150, 3, 0, 0, 4, {}, {fx::cancel_hero_call_cooldown}},
    {Id::SpiritualRecord, 100, 1, 0, 0, 1, {}, {fx::save_position(turns(5))}},
    {Id::SpiritualMove, 150, 1, 0, 1, 1, {}, {fx::move_to_record_position}},
    // Dwarf
    {Id::Greed, 100, 6, 1, 1, no_cooldown, {}, {fx::invocation(Summon::Greed)}},
    {Id::SpeedFailure, 200, 1, 1, 6, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::PM, -1), turns(2))}},
    {Id::Corruption, 150, 5, 1, 4, no_cooldown, {C::OnlyOnEnemies}, {fx::immobilization(turns(2)), fx::special_heal(special_heal::percent_missing_health(100)), fx::change_characteristic(stat(Kind::Blocking, -100), turns(2))}},
    {Id::HammerTime, 200, 4, 1, 1, no_cooldown, {}, {fx::damage(20), fx::aoe(area::front(1))}},
    {Id::RollingShovel, 250, 2, 1, 4, no_cooldown, {C::ThroughObstacles}, {fx::damage(8)}},
    {Id::SpeedUp, 200, 2, 1, 4, 1, {}, {fx::change_characteristic(stat(Kind::PM, 1), turns(4))}},
    {Id::MetalSpirit, 250, 5, 0, 0, 4, {}, {fx::change_characteristic(stat(Kind::Resistance, 60), turns(2)), fx::aoe(area::basic(2))}},
    {Id::OneMore, 250, 3, 0, 2, 4, {}, {fx::change_characteristic(stat(Kind::PM, 1), forever)}},
    {Id::RealBullet, 200, 3, 5, 5, no_cooldown, {}, {fx::damage(20)}},
    {Id::PickPocket, 300, 4, 0, 2, 1, {}, {fx::add_gold(200, trigger::on_ennemy_hitted)}},
    {Id::WarChest, 250, 3, 0, 0, 1, {}, {fx::add_gold(500, trigger::self_has_less_health_than(11))}},
    {Id::MytrilArmor, 150, 6, 0, 0, no_cooldown, {}, {fx::change_characteristic(stat(Kind::Resistance, 20), turns(2)), fx::apply_many(target_filter::allies)}},
    // Ghost
    {Id::EtherealMovement, 150, 4, 0, 0, 4, {}, {fx::etheration(turns(6))}},
    {Id::GiveEther, 100, 2, 1, 2, no_cooldown, {}, {fx::etheration(turns(2))}},
    {Id::PhaseOut, 150, 5, 0, 0, 4, {}, {fx::shield(state::untargetable, turns(2))}},
    {Id::Possession, 150, 2, 1, 4, no_cooldown, {}, {fx::damage(10), fx::possession}},
    {Id::DeathBreath, 150, 3, 1, 4, no_cooldown, {C::OncePerHero}, {fx::damage(25)}},
    {Id::ThroughBody, 100, 3, 0, 3, no_cooldown, {}, {fx::allies_see_through(turns(2))}},
    {Id::NoEffect, 250, 2, 0, 1, 2, {}, {fx::shield(state::invulnerability_to_range_attack, turns(2))}},
    {Id::ColdBreath, 200, 3, 1, 2, no_cooldown, {}, {fx::damage(12), fx::special_damage(special_damage::percent_max_health(5))}},
    {Id::Hypnosis, 250, 5, 1, 1, no_cooldown, {C::OnlyOnEnemies}, {fx::control_target(turns(1))}},
    {Id::SolidBody, 250, 2, 1, 3, no_cooldown, {C::OnlyOnAllies}, {fx::possession}},
    {Id::DarkFear, 250, 6, 1, 1, no_cooldown, {}, {fx::damage(40), fx::change_characteristic(stat(Kind::PA, -1), turns(2)), fx::change_characteristic(stat(Kind::PM, -1), turns(2)), fx::change_characteristic(stat(Kind::Resistance, -20), turns(2))}},
    {Id::WordFromBeyound, 150, 3, 0, 1, 6, {}, {fx::change_characteristic(stat(Kind::Power, 15), forever)}},
    // summoned creatures
    {Id::ApprenticeBlast, 0, 4, 1, 4, no_cooldown, {}, {fx::damage(10)}},
    {Id::DialPowerUp, 0, 1, 1, 4, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::Power, 20), turns(2))}},
    {Id::DialPowerDown, 0, 1, 1, 4, no_cooldown, {C::OncePerHero}, {fx::change_characteristic(stat(Kind::Power, -20), turns(2))}},
    {Id::DicipleTransform, 0, 3, 0, 0, no_cooldown, {}, {fx::mutate_decor(cell::occulting)}},
    {Id::DragonRobotBite, 0, 3, 1, 2, no_cooldown, {}, {fx::damage(8)}},
    {Id::WorkbenchAttraction, 0, 3, 2, 8, no_cooldown, {C::InLine}, {fx::move(displacement::pull(3))}},
    {Id::SincereGift, 0, 4, 1, 3, no_cooldown, {}, {fx::change_characteristic(stat(Kind::PA, 1), turns(1))}},
    {Id::GreedGold, 0, 6, 0, 0, no_cooldown, {}, {fx::add_gold(100, trigger::always)}},
    }};
}();
// clang-format on

constexpr bool ability_table_is_sound() {
    // Counts rows that have constraints, not the constraints themselves. The total can only be
    // judged after the loop, whereas the other rules are tested row by row and end the walk at the
    // first row that breaks one.
    std::size_t constrained = 0;
    // Runs over ability_count, which is also the array's size, so zeroed rows at the end are
    // visited like the others.
    for (std::size_t i = 0; i < ability_count; ++i) {
        const AbilityRow& row = ability_table[i];
        // The id must equal the index, because ability_row jumps straight to that index: with two
        // rows exchanged, either ability would be given the other's price and effects. An empty
        // effect list marks a row that was never filled in. The bounds on PA and the comparison of
        // the two reaches catch columns written in the wrong order in many cases: a row with PA 3
        // and reach 9 to 5 fails, while 5 to 9 passes, and so does 1 to 1.
        if (static_cast<std::size_t>(row.id) != i || row.effects.empty() || row.pa_cost < 1 ||
            row.pa_cost > 7 || row.min_reach > row.max_reach) {
            return false;
        }
        // Adds one however many constraints the row has: Jump, with FixedReach and OnlyOnFreeCell,
        // counts once, and LongShot, with none, adds 0.
        constrained += row.constraints.empty() ? 0 : 1;
    }
    // The expected number of constrained rows, kept by hand. It guards against a constraint list
    // that was dropped or slipped into the wrong row by accident: emptying the list of Laser would
    // give 32 and stop the build. Adding a second constraint to a row that already has one leaves
    // the total as it is. Change the number only together with a deliberate change to the rows.
    return constrained == 33;
}
// Runs the whole walk during compilation, so it costs nothing when the program starts. The message
// covers the id order, the effects and the reach; the same failure also appears for a PA cost out
// of range or a changed number of constrained rows.
static_assert(ability_table_is_sound(), "one row per ability id, in id order, each with effects and a sound reach");
// Together with the id order this pins GreedGold to index 178. If ids are appended to the
// enumeration, the name here has to move on to the new last one.
static_assert(ability_table.back().id == model::AbilityId::GreedGold);

// Returns a reference into the constant table, which lives as long as the program, so callers may
// keep it and need not copy the row. The price lookup in costs.cpp takes its gold from here. There
// is no result for an unknown id: checked_index prints the id and the table name, then aborts.
constexpr const AbilityRow& ability_row(model::AbilityId id) {
    // The id is the index: LongShot is 0 and yields the first row. In a constant expression an id
    // past the end fails to compile, since the printing branch cannot be evaluated there.
    return ability_table[checked_index(id, ability_count, "ability")];
}

}  // namespace rules::detail
