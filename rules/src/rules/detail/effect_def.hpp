/*
 * Describes an ability effect as a flat record that can be built at compile time. The table calls
 * an fx maker, which sets the tag and the fields that effect needs; nested choices such as an area
 * or a trigger come from the small namespaces as a ParamDef. Fields the maker does not set keep
 * their defaults, so the tag decides which ones mean anything. Whoever reads a record must start
 * from the tag and ignore the rest.
 */
#pragma once

// Constant form of ability effects, for the ability table. The data model's
// effect owns memory in one variant and cannot live in a constant table, so
// the table holds these plain records and converts them when asked.

#include <cstdint>

#include "model/identifiers.hpp"

namespace rules::detail {

using Kind = model::CharacteristicKind;

// The effect variants, in the data model's declaration order.
enum class EffectTag : std::uint8_t {
    // The position is the value, with Damage at 0, so a variant inserted in the middle renumbers
    // those after it. Keep the order in step with the data model.
    Damage, SpecialDamage, ChangeCharacteristic, ChangeCharacteristicSelf, MoveToPosition,
    SwapPosition, SwapPositionWhenDamaged, Lift, Throw, ApplyMany, Invisibility,
    RevealInvisibility, Silence, Immobilization, Aoe, Move, MoveBySymmetry, Glyph, Dot, Heal,
    SpecialHeal, DisableRange, Invocation, Trap, Death, Fog, Stabilization, PoisonAction,
    AdditionnalDamage, SwapDamageAndHeal, Resurrection, Shield, CannotTargetCaster, LoseBonus,
    OnlyAttackCaster, Disenchant, DisenchantEnemyEffects, DisableSummonHero, Unsummon,
    MutateDecor, ChainAbility, DecreaseCooldown, CancelHeroCallCooldown, SavePosition,
    RecordedPosition, MoveToRecordPosition, AddGold, Etheration, Possession, PossessedBy,
    AlliesSeeThrough, ControlTarget, MoveNextToAlly,
};
inline constexpr std::size_t effect_tag_count = 53;
// Notices a variant appended or removed without a new count. It looks only at the last name, so
// the order before it has to be kept by hand.
static_assert(static_cast<std::size_t>(EffectTag::MoveNextToAlly) + 1 == effect_tag_count);

// The default is forever, so a record whose effect has no duration holds the same value as one
// that was explicitly given forever. fx::damage(9) carries {true, 0}, which says nothing about how
// long damage lasts.
struct DurationDef {
    bool forever = true;
    // Counts only when forever is false.
    std::uint64_t turns = 0;
};
inline constexpr DurationDef forever{true, 0};
// turns(4) gives {false, 4}. turns(0) is still a limited duration and differs from forever.
constexpr DurationDef turns(std::uint64_t count) { return {false, count}; }

// The amount is signed because the table lowers characteristics as well as raising them, as in
// stat(Kind::PO, -1).
struct StatDef {
    Kind kind = Kind::PA;
    std::int32_t amount = 0;
};
constexpr StatDef stat(Kind kind, std::int32_t amount) { return {kind, amount}; }

// A value of one of the nested parameter enumerations: its variant index in
// that enumeration, its numbers in element order and its duration, if any.
struct ParamDef {
    // Has no meaning without the effect's tag, since the nested enumerations all start at 0:
    // variant 0 is Basic under Aoe, Push under Move and ToSelf under SpecialDamage.
    std::uint8_t variant = 0;
    // Wide enough for both unsigned and signed 32-bit arguments. With either 32-bit type, some of
    // the makers below would be narrowing inside their braces and would not compile.
    std::int64_t first = 0;
    // Only trap::aoe_damage sets it: aoe_damage(10, 1) stores amount 10 in first and size 1 here.
    std::uint32_t second = 0;
    // Belongs to the parameter and is separate from the duration of the effect around it.
    DurationDef duration{};
};

namespace area {
// Unscoped on purpose of use: the enumerators convert to the variant field without a cast, and the
// surrounding namespace keeps equal names such as glyph::Damage and trap::Damage apart. Their
// order is the variant index, so it must not be rearranged.
enum : std::uint8_t { Basic, Front, FrontLine, BasicWithoutCenter, OnTheWay };
constexpr ParamDef basic(std::uint32_t size) { return {Basic, size}; }
constexpr ParamDef front(std::uint32_t size) { return {Front, size}; }
constexpr ParamDef front_line(std::uint32_t size) { return {FrontLine, size}; }
constexpr ParamDef basic_without_center(std::uint32_t size) { return {BasicWithoutCenter, size}; }
inline constexpr ParamDef on_the_way{OnTheWay};
}  // namespace area

namespace displacement {
enum : std::uint8_t { Push, Pull, Scatter };
constexpr ParamDef push(std::uint32_t cells) { return {Push, cells}; }
constexpr ParamDef pull(std::uint32_t cells) { return {Pull, cells}; }
constexpr ParamDef scatter(std::uint32_t cells) { return {Scatter, cells}; }
}  // namespace displacement

namespace glyph {
enum : std::uint8_t { Damage, Reach, PA, PM, Health };
constexpr ParamDef damage(std::uint32_t amount) { return {Damage, amount}; }
constexpr ParamDef reach(std::int32_t amount) { return {Reach, amount}; }
constexpr ParamDef pa(std::int32_t amount) { return {PA, amount}; }
constexpr ParamDef pm(std::int32_t amount) { return {PM, amount}; }
constexpr ParamDef health(std::uint32_t amount) { return {Health, amount}; }
}  // namespace glyph

namespace special_damage {
enum : std::uint8_t {
    ToSelf, ToSelfPercentTargetCurrentHealth, PercentCurrentHealth, PercentMaxHealth,
    PercentMissingHealth, PercentByDamageReceivedOnTurn,
};
constexpr ParamDef to_self(std::uint32_t amount) { return {ToSelf, amount}; }
constexpr ParamDef to_self_percent_target_current_health(std::uint32_t percent) {
    return {ToSelfPercentTargetCurrentHealth, percent};
}
constexpr ParamDef percent_current_health(std::uint32_t percent) { return {PercentCurrentHealth, percent}; }
constexpr ParamDef percent_max_health(std::uint32_t percent) { return {PercentMaxHealth, percent}; }
constexpr ParamDef percent_missing_health(std::uint32_t percent) { return {PercentMissingHealth, percent}; }
constexpr ParamDef percent_by_damage_received_on_turn(std::uint32_t percent) {
    return {PercentByDamageReceivedOnTurn, percent};
}
}  // namespace special_damage

namespace special_heal {
enum : std::uint8_t { Regenerate, HealByDamage, PercentMissingHealth };
// The zero fills second, because the braces are positional and duration comes after it.
// fx::special_heal(regenerate(3, turns(6))) therefore keeps its six turns in param.duration, while
// the effect's own duration stays at the default.
constexpr ParamDef regenerate(std::uint32_t amount, DurationDef duration) {
    return {Regenerate, amount, 0, duration};
}
constexpr ParamDef heal_by_damage(std::uint32_t amount) { return {HealByDamage, amount}; }
constexpr ParamDef percent_missing_health(std::uint32_t percent) { return {PercentMissingHealth, percent}; }
}  // namespace special_heal

namespace trap {
enum : std::uint8_t { Damage, Death, AoeDamage };
constexpr ParamDef damage(std::uint32_t amount) { return {Damage, amount}; }
inline constexpr ParamDef death{Death};
constexpr ParamDef aoe_damage(std::uint32_t amount, std::uint32_t size) { return {AoeDamage, amount, size}; }
}  // namespace trap

namespace state {
enum : std::uint8_t { Invulnerability, Immunity, ReflectDamage, Untargetable, InvulnerabilityToRangeAttack };
inline constexpr ParamDef invulnerability{Invulnerability};
inline constexpr ParamDef immunity{Immunity};
inline constexpr ParamDef reflect_damage{ReflectDamage};
inline constexpr ParamDef untargetable{Untargetable};
inline constexpr ParamDef invulnerability_to_range_attack{InvulnerabilityToRangeAttack};
}  // namespace state

namespace target_filter {
enum : std::uint8_t { All, Injured, Allies, NewHero };
inline constexpr ParamDef all{All};
inline constexpr ParamDef injured{Injured};
inline constexpr ParamDef allies{Allies};
constexpr ParamDef new_hero(DurationDef duration) { return {NewHero, 0, 0, duration}; }
}  // namespace target_filter

namespace trigger {
enum : std::uint8_t {
    OnDamageReceived, IfMaxHealth, IfHaveDot, TargetHasMoreHealthThan, SelfHasLessHealthThan,
    NoHeroAdjacent, OnHeroSpawn, OnEnnemyHitted, Always,
};
// A trigger with a time limit stores it in the parameter too, so additionnal_damage needs no
// duration argument.
constexpr ParamDef on_damage_received(DurationDef duration) { return {OnDamageReceived, 0, 0, duration}; }
inline constexpr ParamDef if_max_health{IfMaxHealth};
inline constexpr ParamDef if_have_dot{IfHaveDot};
constexpr ParamDef target_has_more_health_than(std::uint32_t health) { return {TargetHasMoreHealthThan, health}; }
constexpr ParamDef self_has_less_health_than(std::uint32_t health) { return {SelfHasLessHealthThan, health}; }
inline constexpr ParamDef no_hero_adjacent{NoHeroAdjacent};
constexpr ParamDef on_hero_spawn(DurationDef duration) { return {OnHeroSpawn, 0, 0, duration}; }
inline constexpr ParamDef on_ennemy_hitted{OnEnnemyHitted};
inline constexpr ParamDef always{Always};
}  // namespace trigger

namespace cell {
enum : std::uint8_t { Occulting, NonOcculting, Forbidden };
inline constexpr ParamDef occulting{Occulting};
inline constexpr ParamDef non_occulting{NonOcculting};
inline constexpr ParamDef forbidden{Forbidden};
}  // namespace cell

// The makers name fields with designated initializers, which must follow the declaration order.
// Moving a field here can break them.
struct EffectDef {
    EffectTag tag = EffectTag::Damage;
    std::uint32_t amount = 0;  // the effect's own number (damage, heal, gold, ...)
    StatDef stat{};
    ParamDef param{};
    DurationDef duration{};
    // The zero value is a real kind, Apprentice, so read this only when the tag is Invocation.
    model::InvocationKind summon{};
};

// One maker per effect variant the ability table uses, named after it.
namespace fx {
// These four helpers cover the common shapes: a bare tag, or a tag with a duration, a number or a
// parameter. Makers that set two payload fields, such as dot, fill the record themselves.
constexpr EffectDef unit(EffectTag tag) { return {.tag = tag}; }
constexpr EffectDef timed(EffectTag tag, DurationDef duration) { return {.tag = tag, .duration = duration}; }
constexpr EffectDef numbered(EffectTag tag, std::uint32_t amount) { return {.tag = tag, .amount = amount}; }
constexpr EffectDef nested(EffectTag tag, ParamDef param) { return {.tag = tag, .param = param}; }

constexpr EffectDef damage(std::uint32_t amount) { return numbered(EffectTag::Damage, amount); }
constexpr EffectDef special_damage(ParamDef kind) { return nested(EffectTag::SpecialDamage, kind); }
constexpr EffectDef change_characteristic(StatDef change, DurationDef duration) {
    return {.tag = EffectTag::ChangeCharacteristic, .stat = change, .duration = duration};
}
constexpr EffectDef change_characteristic_self(StatDef change, DurationDef duration) {
    return {.tag = EffectTag::ChangeCharacteristicSelf, .stat = change, .duration = duration};
}
// Effects without arguments are constants, so the table writes fx::move_to_position with no
// parentheses.
inline constexpr EffectDef move_to_position = unit(EffectTag::MoveToPosition);
inline constexpr EffectDef swap_position = unit(EffectTag::SwapPosition);
constexpr EffectDef swap_position_when_damaged(DurationDef d) { return timed(EffectTag::SwapPositionWhenDamaged, d); }
inline constexpr EffectDef lift = unit(EffectTag::Lift);
inline constexpr EffectDef throw_target = unit(EffectTag::Throw);
constexpr EffectDef apply_many(ParamDef filter) { return nested(EffectTag::ApplyMany, filter); }
constexpr EffectDef invisibility(DurationDef d) { return timed(EffectTag::Invisibility, d); }
inline constexpr EffectDef reveal_invisibility = unit(EffectTag::RevealInvisibility);
constexpr EffectDef silence(DurationDef d) { return timed(EffectTag::Silence, d); }
constexpr EffectDef immobilization(DurationDef d) { return timed(EffectTag::Immobilization, d); }
constexpr EffectDef aoe(ParamDef shape) { return nested(EffectTag::Aoe, shape); }
constexpr EffectDef move(ParamDef kind) { return nested(EffectTag::Move, kind); }
inline constexpr EffectDef move_by_symmetry = unit(EffectTag::MoveBySymmetry);
// Shares its name with the glyph namespace outside fx. In the table, glyph::damage(10) builds the
// parameter and fx::glyph wraps it with its duration.
constexpr EffectDef glyph(ParamDef kind, DurationDef d) {
    return {.tag = EffectTag::Glyph, .param = kind, .duration = d};
}
constexpr EffectDef dot(std::uint32_t amount, DurationDef d) {
    return {.tag = EffectTag::Dot, .amount = amount, .duration = d};
}
constexpr EffectDef heal(std::uint32_t amount) { return numbered(EffectTag::Heal, amount); }
constexpr EffectDef special_heal(ParamDef kind) { return nested(EffectTag::SpecialHeal, kind); }
constexpr EffectDef disable_range(DurationDef d) { return timed(EffectTag::DisableRange, d); }
constexpr EffectDef invocation(model::InvocationKind kind) {
    return {.tag = EffectTag::Invocation, .summon = kind};
}
constexpr EffectDef trap(ParamDef kind) { return nested(EffectTag::Trap, kind); }
inline constexpr EffectDef death = unit(EffectTag::Death);
constexpr EffectDef fog(DurationDef d) { return timed(EffectTag::Fog, d); }
constexpr EffectDef stabilization(DurationDef d) { return timed(EffectTag::Stabilization, d); }
constexpr EffectDef poison_action(std::uint32_t amount, DurationDef d) {
    return {.tag = EffectTag::PoisonAction, .amount = amount, .duration = d};
}
constexpr EffectDef additionnal_damage(std::uint32_t amount, ParamDef when) {
    return {.tag = EffectTag::AdditionnalDamage, .amount = amount, .param = when};
}
constexpr EffectDef swap_damage_and_heal(DurationDef d) { return timed(EffectTag::SwapDamageAndHeal, d); }
inline constexpr EffectDef resurrection = unit(EffectTag::Resurrection);
// The state's own duration stays at the default; how long the shield holds is in the effect's
// duration.
constexpr EffectDef shield(ParamDef state, DurationDef d) {
    return {.tag = EffectTag::Shield, .param = state, .duration = d};
}
constexpr EffectDef cannot_target_caster(DurationDef d) { return timed(EffectTag::CannotTargetCaster, d); }
constexpr EffectDef lose_bonus(DurationDef d) { return timed(EffectTag::LoseBonus, d); }
constexpr EffectDef only_attack_caster(DurationDef d) { return timed(EffectTag::OnlyAttackCaster, d); }
inline constexpr EffectDef disenchant = unit(EffectTag::Disenchant);
inline constexpr EffectDef disenchant_enemy_effects = unit(EffectTag::DisenchantEnemyEffects);
constexpr EffectDef disable_summon_hero(DurationDef d) { return timed(EffectTag::DisableSummonHero, d); }
constexpr EffectDef unsummon(std::uint32_t amount) { return numbered(EffectTag::Unsummon, amount); }
constexpr EffectDef mutate_decor(ParamDef kind) { return nested(EffectTag::MutateDecor, kind); }
inline constexpr EffectDef chain_ability = unit(EffectTag::ChainAbility);
// The parameter hides the turns function here, and the number goes into amount, not into a
// duration.
constexpr EffectDef decrease_cooldown(std::uint32_t turns) { return numbered(EffectTag::DecreaseCooldown, turns); }
inline constexpr EffectDef cancel_hero_call_cooldown = unit(EffectTag::CancelHeroCallCooldown);
constexpr EffectDef save_position(DurationDef d) { return timed(EffectTag::SavePosition, d); }
inline constexpr EffectDef move_to_record_position = unit(EffectTag::MoveToRecordPosition);
// Combines a number with a trigger: add_gold(200, trigger::on_ennemy_hitted) stores 200 in amount
// and the condition in param.
constexpr EffectDef add_gold(std::uint32_t gold, ParamDef when) {
    return {.tag = EffectTag::AddGold, .amount = gold, .param = when};
}
constexpr EffectDef etheration(DurationDef d) { return timed(EffectTag::Etheration, d); }
inline constexpr EffectDef possession = unit(EffectTag::Possession);
constexpr EffectDef allies_see_through(DurationDef d) { return timed(EffectTag::AlliesSeeThrough, d); }
constexpr EffectDef control_target(DurationDef d) { return timed(EffectTag::ControlTarget, d); }
inline constexpr EffectDef move_next_to_ally = unit(EffectTag::MoveNextToAlly);
}  // namespace fx

}  // namespace rules::detail
