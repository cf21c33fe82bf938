/*
 * Answers rule questions about an ability from its row in a compile-time table: cost, reach,
 * cooldown, constraints and effects, and whether a hero has the points to cast it. The table keeps
 * each effect as a flat definition with a tag and shared parameter fields, and to_effect turns it
 * into the model's variant type with the help of the small to_ converters. Static assertions tie
 * the table's numbering to the model, so a mismatch they cover stops the build. The casting check
 * gets the remaining points from current_characteristics. No state is kept between calls, so they
 * may come in any order.
 */
#include "rules/abilities.hpp"

#include <string_view>

#include "rules/characteristics.hpp"
#include "rules/detail/ability_table.hpp"

namespace rules {

namespace {

using model::AbilityEffect;
using model::EffectDuration;
using detail::EffectTag;
using detail::ParamDef;

// The name comparison below runs up to effect_tag_count, so a variant added only to the model
// would go uncompared without this check.
static_assert(std::variant_size_v<AbilityEffect::Variant> == detail::effect_tag_count);

// The tags mirror the effect variants; compare their names so a reordering on
// either side stops the build.
constexpr std::string_view tag_names[] = {
    "Damage", "SpecialDamage", "ChangeCharacteristic", "ChangeCharacteristicSelf", "MoveToPosition",
    "SwapPosition", "SwapPositionWhenDamaged", "Lift", "Throw", "ApplyMany", "Invisibility",
    "RevealInvisibility", "Silence", "Immobilization", "Aoe", "Move", "MoveBySymmetry", "Glyph", "Dot", "Heal",
    "SpecialHeal", "DisableRange", "Invocation", "Trap", "Death", "Fog", "Stabilization", "PoisonAction",
    "AdditionnalDamage", "SwapDamageAndHeal", "Resurrection", "Shield", "CannotTargetCaster", "LoseBonus",
    "OnlyAttackCaster", "Disenchant", "DisenchantEnemyEffects", "DisableSummonHero", "Unsummon",
    "MutateDecor", "ChainAbility", "DecreaseCooldown", "CancelHeroCallCooldown", "SavePosition",
    "RecordedPosition", "MoveToRecordPosition", "AddGold", "Etheration", "Possession", "PossessedBy",
    "AlliesSeeThrough", "ControlTarget", "MoveNextToAlly",
};
// Compares the two name lists index by index at compile time. If tag_names were shorter than
// effect_tag_count, the read past its end would not be a constant expression and the build would
// stop as well.
constexpr bool tags_match_model() {
    for (std::size_t i = 0; i < detail::effect_tag_count; ++i) {
        if (tag_names[i] != AbilityEffect::names[i]) {
            return false;
        }
    }
    return true;
}
static_assert(tags_match_model());
// The loop above compares only strings and knows nothing of the enum's numbering. These two lines
// tie EffectTag itself to the list, with Aoe at index 14 and MoveNextToAlly at 52, the last entry.
// A tag inserted before either one without a matching name shifts it and fails here.
static_assert(tag_names[static_cast<std::size_t>(EffectTag::Aoe)] == "Aoe");
static_assert(tag_names[static_cast<std::size_t>(EffectTag::MoveNextToAlly)] == "MoveNextToAlly");

// The conversion is unchecked: a value outside the target range wraps, so -1 would become
// 4294967295. Table parameters must therefore fit the type their converter asks for.
std::uint32_t as_u32(std::int64_t value) { return static_cast<std::uint32_t>(value); }
std::int32_t as_i32(std::int64_t value) { return static_cast<std::int32_t>(value); }

// The forever flag wins: the turn count is ignored when it is set.
EffectDuration to_duration(detail::DurationDef def) {
    if (def.forever) {
        return EffectDuration::Forever{};
    }
    return EffectDuration::ForTurnTimes{def.turns};
}

// p.variant is a number that has meaning only together with the effect's tag, since each converter
// reads it against its own set of constants. A new shape needs its own case here; otherwise it
// falls to the default and becomes OnTheWay, which also drops p.first.
model::AreaShape to_area(ParamDef p) {
    namespace a = detail::area;
    using S = model::AreaShape;
    switch (p.variant) {
        case a::Basic: return S::Basic{as_u32(p.first)};
        case a::Front: return S::Front{as_u32(p.first)};
        case a::FrontLine: return S::FrontLine{as_u32(p.first)};
        case a::BasicWithoutCenter: return S::BasicWithoutCenter{as_u32(p.first)};
        default: return S::OnTheWay{};
    }
}

model::DisplacementKind to_displacement(ParamDef p) {
    namespace d = detail::displacement;
    using K = model::DisplacementKind;
    switch (p.variant) {
        case d::Push: return K::Push{as_u32(p.first)};
        case d::Pull: return K::Pull{as_u32(p.first)};
        // Scatter shares the default, so a newly added displacement would turn into Scatter until
        // it gets a case.
        default: return K::Scatter{as_u32(p.first)};
    }
}

// Reach, PA and PM are converted as signed, so a glyph can lower them as well as raise them.
// Damage and Health take unsigned amounts.
model::GlyphEffect to_glyph(ParamDef p) {
    namespace g = detail::glyph;
    using G = model::GlyphEffect;
    switch (p.variant) {
        case g::Damage: return G::Damage{as_u32(p.first)};
        case g::Reach: return G::Reach{as_i32(p.first)};
        case g::PA: return G::PA{as_i32(p.first)};
        case g::PM: return G::PM{as_i32(p.first)};
        default: return G::Health{as_u32(p.first)};
    }
}

model::SpecialDamageKind to_special_damage(ParamDef p) {
    namespace s = detail::special_damage;
    using K = model::SpecialDamageKind;
    // Each kind below carries exactly this one number, so it is converted once before the switch.
    const std::uint32_t n = as_u32(p.first);
    switch (p.variant) {
        case s::ToSelf: return K::ToSelf{n};
        case s::ToSelfPercentTargetCurrentHealth: return K::ToSelfPercentTargetCurrentHealth{n};
        case s::PercentCurrentHealth: return K::PercentCurrentHealth{n};
        case s::PercentMaxHealth: return K::PercentMaxHealth{n};
        case s::PercentMissingHealth: return K::PercentMissingHealth{n};
        default: return K::PercentByDamageReceivedOnTurn{n};
    }
}

// Regenerate takes its duration from the parameter, not from the effect definition: to_effect
// passes only s.param for SpecialHeal, so a duration set on the definition itself has no effect
// there.
model::AbilityEffectSpecialHeal to_special_heal(ParamDef p) {
    namespace h = detail::special_heal;
    using K = model::AbilityEffectSpecialHeal;
    switch (p.variant) {
        case h::Regenerate: return K::Regenerate{as_u32(p.first), to_duration(p.duration)};
        case h::HealByDamage: return K::HealByDamage{as_u32(p.first)};
        default: return K::PercentMissingHealth{as_u32(p.first)};
    }
}

model::AbilityEffectTrap to_trap(ParamDef p) {
    namespace t = detail::trap;
    using K = model::AbilityEffectTrap;
    switch (p.variant) {
        case t::Damage: return K::Damage{as_u32(p.first)};
        case t::Death: return K::Death{};
        // p.second goes in without a cast, so the braces make the compiler reject a type that
        // would narrow.
        default: return K::AoeDamage{as_u32(p.first), p.second};
    }
}

model::EffectTargetFilter to_filter(ParamDef p) {
    namespace f = detail::target_filter;
    using K = model::EffectTargetFilter;
    switch (p.variant) {
        case f::All: return K::All{};
        case f::Injured: return K::Injured{};
        case f::Allies: return K::Allies{};
        // NewHero is the one filter that reads the parameter's duration; the others ignore it.
        default: return K::NewHero{to_duration(p.duration)};
    }
}

// Used for AdditionnalDamage and AddGold. The duration in the parameter belongs to the trigger and
// is read only for OnDamageReceived and OnHeroSpawn. A value without a case becomes Always, which
// means no condition at all.
model::EffectTrigger to_trigger(ParamDef p) {
    namespace t = detail::trigger;
    using K = model::EffectTrigger;
    switch (p.variant) {
        case t::OnDamageReceived: return K::OnDamageReceived{to_duration(p.duration)};
        case t::IfMaxHealth: return K::IfMaxHealth{};
        case t::IfHaveDot: return K::IfHaveDot{};
        case t::TargetHasMoreHealthThan: return K::TargetHasMoreHealthThan{as_u32(p.first)};
        case t::SelfHasLessHealthThan: return K::SelfHasLessHealthThan{as_u32(p.first)};
        case t::NoHeroAdjacent: return K::NoHeroAdjacent{};
        case t::OnHeroSpawn: return K::OnHeroSpawn{to_duration(p.duration)};
        case t::OnEnnemyHitted: return K::OnEnnemyHitted{};
        default: return K::Always{};
    }
}

// These two cast the number directly, so the table's state and cell constants must follow the
// order of the model's enums.
model::SpecialState to_state(ParamDef p) { return static_cast<model::SpecialState>(p.variant); }
model::CellKind to_cell(ParamDef p) { return static_cast<model::CellKind>(p.variant); }
// Compares the last constant with the model's count: a state or cell kind added at the end of one
// side only stops the build.
static_assert(detail::state::InvulnerabilityToRangeAttack + 1 == model::special_state_count);
static_assert(detail::cell::Forbidden + 1 == model::cell_kind_count);

// The tag decides which of the shared fields are read; the rest are ignored. For example, a Dot
// definition with amount 5 and a duration of 2 turns becomes Dot{5, ForTurnTimes{2}}, while a Heal
// with the same fields keeps only the 5.
AbilityEffect to_effect(const detail::EffectDef& s) {
    using E = AbilityEffect;
    const EffectDuration d = to_duration(s.duration);
    const model::Characteristic stat{s.stat.kind, s.stat.amount};
    switch (s.tag) {
        case EffectTag::Damage: return E::Damage{s.amount};
        case EffectTag::SpecialDamage: return E::SpecialDamage{to_special_damage(s.param)};
        case EffectTag::ChangeCharacteristic: return E::ChangeCharacteristic{stat, d};
        case EffectTag::ChangeCharacteristicSelf: return E::ChangeCharacteristicSelf{stat, d};
        case EffectTag::MoveToPosition: return E::MoveToPosition{};
        case EffectTag::SwapPosition: return E::SwapPosition{};
        case EffectTag::SwapPositionWhenDamaged: return E::SwapPositionWhenDamaged{d};
        case EffectTag::Lift: return E::Lift{};
        case EffectTag::Throw: return E::Throw{};
        case EffectTag::ApplyMany: return E::ApplyMany{to_filter(s.param)};
        case EffectTag::Invisibility: return E::Invisibility{d};
        case EffectTag::RevealInvisibility: return E::RevealInvisibility{};
        case EffectTag::Silence: return E::Silence{d};
        case EffectTag::Immobilization: return E::Immobilization{d};
        case EffectTag::Aoe: return E::Aoe{to_area(s.param)};
        case EffectTag::Move: return E::Move{to_displacement(s.param)};
        case EffectTag::MoveBySymmetry: return E::MoveBySymmetry{};
        case EffectTag::Glyph: return E::Glyph{to_glyph(s.param), d};
        case EffectTag::Dot: return E::Dot{s.amount, d};
        case EffectTag::Heal: return E::Heal{s.amount};
        case EffectTag::SpecialHeal: return E::SpecialHeal{to_special_heal(s.param)};
        case EffectTag::DisableRange: return E::DisableRange{d};
        case EffectTag::Invocation: return E::Invocation{s.summon};
        case EffectTag::Trap: return E::Trap{to_trap(s.param)};
        case EffectTag::Death: return E::Death{};
        case EffectTag::Fog: return E::Fog{d};
        case EffectTag::Stabilization: return E::Stabilization{d};
        case EffectTag::PoisonAction: return E::PoisonAction{s.amount, d};
        case EffectTag::AdditionnalDamage: return E::AdditionnalDamage{s.amount, to_trigger(s.param)};
        case EffectTag::SwapDamageAndHeal: return E::SwapDamageAndHeal{d};
        case EffectTag::Resurrection: return E::Resurrection{};
        case EffectTag::Shield: return E::Shield{to_state(s.param), d};
        case EffectTag::CannotTargetCaster: return E::CannotTargetCaster{d};
        case EffectTag::LoseBonus: return E::LoseBonus{d};
        case EffectTag::OnlyAttackCaster: return E::OnlyAttackCaster{d};
        case EffectTag::Disenchant: return E::Disenchant{};
        case EffectTag::DisenchantEnemyEffects: return E::DisenchantEnemyEffects{};
        case EffectTag::DisableSummonHero: return E::DisableSummonHero{d};
        case EffectTag::Unsummon: return E::Unsummon{s.amount};
        case EffectTag::MutateDecor: return E::MutateDecor{to_cell(s.param)};
        case EffectTag::ChainAbility: return E::ChainAbility{};
        case EffectTag::DecreaseCooldown: return E::DecreaseCooldown{s.amount};
        case EffectTag::CancelHeroCallCooldown: return E::CancelHeroCallCooldown{};
        case EffectTag::SavePosition: return E::SavePosition{d};
        // No ability lays these two: the server makes them while a match runs.
        case EffectTag::RecordedPosition: return E::RecordedPosition{{}, d};
        case EffectTag::PossessedBy: return E::PossessedBy{};
        case EffectTag::MoveToRecordPosition: return E::MoveToRecordPosition{};
        case EffectTag::AddGold: return E::AddGold{s.amount, to_trigger(s.param)};
        case EffectTag::Etheration: return E::Etheration{d};
        case EffectTag::Possession: return E::Possession{};
        case EffectTag::AlliesSeeThrough: return E::AlliesSeeThrough{d};
        case EffectTag::ControlTarget: return E::ControlTarget{d};
        case EffectTag::MoveNextToAlly: return E::MoveNextToAlly{};
    }
    // Reached only when the tag holds a value no case lists; it gives every path a return. Because
    // the switch has no default label, compilers that warn about unhandled enumerators can still
    // point out a new tag.
    return E::MoveNextToAlly{};
}

// Backs the remark in to_effect with a check over every row. Without it, a table entry could yield
// a RecordedPosition whose first member is merely an empty initializer.
constexpr bool table_avoids_server_only_effects() {
    for (const detail::AbilityRow& row : detail::ability_table) {
        for (const detail::EffectDef& effect : row.effects) {
            if (effect.tag == EffectTag::RecordedPosition || effect.tag == EffectTag::PossessedBy) {
                return false;
            }
        }
    }
    return true;
}
static_assert(table_avoids_server_only_effects());

}  // namespace

std::vector<model::Characteristic> ability_activation_cost(model::AbilityId ability) {
    // The entry is present even when pa_cost is 0, so callers can add up the list without a
    // special case.
    return {{model::CharacteristicKind::PA, detail::ability_row(ability).pa_cost}};
}

AbilityReach ability_reach(model::AbilityId ability) {
    const detail::AbilityRow& row = detail::ability_row(ability);
    return {row.min_reach, row.max_reach};
}

std::optional<std::uint8_t> ability_cooldown(model::AbilityId ability) {
    const std::uint8_t turns = detail::ability_row(ability).cooldown;
    // no_cooldown is a marker inside the range of the byte, so that number cannot serve as a real
    // cooldown length. Turning it into an absent value keeps callers from counting it down as
    // turns.
    if (turns == detail::no_cooldown) {
        return std::nullopt;
    }
    return turns;
}

// Looks only at silence and points. Cooldown, reach and constraints are not examined, so a caller
// has to check them separately.
bool can_cast_ability(const model::Hero& hero, model::AbilityId ability, std::span<const model::Characteristic> spent,
                      std::span<const AbilityEffect> effects) {
    for (const AbilityEffect& effect : effects) {
        // The duration of a Silence is not read: its presence in the list is enough to block the
        // cast. The caller must therefore pass only effects that are still active.
        if (effect.is<AbilityEffect::Silence>()) {
            return false;
        }
    }
    // PA and PM come back already reduced by what was spent and never below 0. With 6 PA and 4
    // spent, 2 are left, so an ability costing 3 is refused and one costing 2 is allowed.
    const Characteristics left = current_characteristics(hero, spent, effects);
    std::int64_t pa_needed = 0;
    std::int64_t pm_needed = 0;
    for (const model::Characteristic& cost : ability_activation_cost(ability)) {
        if (cost.kind == model::CharacteristicKind::PA) {
            pa_needed += cost.amount;
        } else if (cost.kind == model::CharacteristicKind::PM) {
            pm_needed += cost.amount;
        }
    }
    // pm_needed stays 0 while the activation cost lists only PA. That half of the test then passes
    // because the remaining PM has a floor of 0; a negative value would block every ability.
    return left.pa >= pa_needed && left.pm >= pm_needed;
}

std::optional<std::vector<AbilityConstraint>> ability_constraints(model::AbilityId ability) {
    const auto& constraints = detail::ability_row(ability).constraints;
    // An empty list becomes an absent value, so a result that is present holds at least one
    // constraint.
    if (constraints.empty()) {
        return std::nullopt;
    }
    return std::vector<AbilityConstraint>(constraints.begin(), constraints.end());
}

bool has_constraint(model::AbilityId ability, AbilityConstraint constraint) {
    // Reads the row directly and so avoids the copy made by ability_constraints. An ability
    // without constraints simply falls through to false.
    for (AbilityConstraint carried : detail::ability_row(ability).constraints) {
        if (carried == constraint) {
            return true;
        }
    }
    return false;
}

std::vector<AbilityEffect> ability_effects(model::AbilityId ability) {
    std::vector<AbilityEffect> effects;
    for (const detail::EffectDef& def : detail::ability_row(ability).effects) {
        // Each definition yields exactly one effect, so positions in the result match positions in
        // the table row.
        effects.push_back(to_effect(def));
    }
    return effects;
}

std::string_view constraint_description(AbilityConstraint constraint) {
    switch (constraint) {
        case AbilityConstraint::InLine: return "Casted in line";
        case AbilityConstraint::OncePerHero: return "Can be casted only one per hero";
        case AbilityConstraint::ThroughObstacles: return "Can be casted through occulting cells and hero";
        case AbilityConstraint::FixedReach: return "Reach cannot be increased";
        case AbilityConstraint::OnlyOnInvocation: return "Effects apply only on invocation";
        case AbilityConstraint::OnlyOnFreeCell: return "Can be casted only on free cells";
        case AbilityConstraint::OnlyOnOccultingCell: return "Can be casted only on occulting cells";
        case AbilityConstraint::OnlyOnEnemies: return "Effects apply only on ennemies";
        // Breaks to the return after the switch, which gives every path a value. A new constraint
        // without a case would get this allies text too. The returned views refer to string
        // literals and stay valid for the whole run.
        case AbilityConstraint::OnlyOnAllies: break;
    }
    return "Effects apply only on allies";
}

}  // namespace rules
