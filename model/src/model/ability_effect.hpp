/*
 * Models one ability effect as a std::variant of small payload structs, so a value holds one kind
 * of effect at a time and just the data that kind carries. The payloads are plain data compared
 * member by member; applying them is left to code that inspects the variant. The Variant list and
 * the names array run in parallel, and the active index picks the text tag, so both must change
 * together and in the same order. The tagged-type macro closes the struct with the stored value
 * and the index access that the debug text reads.
 */
#pragma once

// What an ability does, one effect at a time. Received effects are a character's
// lasting state; the rules library reads them, the battle shows them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "model/board_position.hpp"
#include "model/effect_parameters.hpp"
#include "model/identifiers.hpp"
#include "model/tagged.hpp"

namespace model {

// A new effect needs a struct, an entry in Variant and a string at the same place in names. A
// default-constructed Variant holds Damage with amount 0, because std::variant value-initialises
// its first alternative; putting another type in front changes that.
struct AbilityEffect {
    // The amount has no default initialiser: Damage{} gives 0, while a plain local "Damage d;"
    // leaves it indeterminate. The same goes for the other integer payloads below.
    struct Damage {
        std::uint32_t amount;
        bool operator==(const Damage&) const = default;
    };
    struct SpecialDamage {
        SpecialDamageKind kind;
        bool operator==(const SpecialDamage&) const = default;
    };
    struct ChangeCharacteristic {
        Characteristic characteristic;
        EffectDuration duration;
        bool operator==(const ChangeCharacteristic&) const = default;
    };
    // Has the same fields as ChangeCharacteristic but stays a separate type, so the alternative
    // alone tells the two apart and they never compare equal inside a Variant.
    struct ChangeCharacteristicSelf {
        Characteristic characteristic;
        EffectDuration duration;
        bool operator==(const ChangeCharacteristicSelf&) const = default;
    };
    // Carries no cell, so whoever applies it must get the destination from elsewhere. With no
    // members, two values of this type are always equal.
    struct MoveToPosition {
        bool operator==(const MoveToPosition&) const = default;
    };
    struct SwapPosition {
        bool operator==(const SwapPosition&) const = default;
    };
    struct SwapPositionWhenDamaged {
        EffectDuration duration;
        bool operator==(const SwapPositionWhenDamaged&) const = default;
    };
    struct Lift {
        bool operator==(const Lift&) const = default;
    };
    struct Throw {
        bool operator==(const Throw&) const = default;
    };
    // Holds the filter but not the effect to spread, so this value alone does not say what the
    // filtered targets receive.
    struct ApplyMany {
        EffectTargetFilter filter;
        bool operator==(const ApplyMany&) const = default;
    };
    struct Invisibility {
        EffectDuration duration;
        bool operator==(const Invisibility&) const = default;
    };
    struct RevealInvisibility {
        bool operator==(const RevealInvisibility&) const = default;
    };
    struct Silence {
        EffectDuration duration;
        bool operator==(const Silence&) const = default;
    };
    struct Immobilization {
        EffectDuration duration;
        bool operator==(const Immobilization&) const = default;
    };
    struct Aoe {
        AreaShape shape;
        bool operator==(const Aoe&) const = default;
    };
    struct Move {
        DisplacementKind displacement;
        bool operator==(const Move&) const = default;
    };
    struct MoveBySymmetry {
        bool operator==(const MoveBySymmetry&) const = default;
    };
    // The glyph is itself a tagged value, so the debug text nests one tag inside another, with the
    // duration kept outside the inner one.
    struct Glyph {
        GlyphEffect glyph;
        EffectDuration duration;
        bool operator==(const Glyph&) const = default;
    };
    // PoisonAction has the same two fields; code must check which alternative is active, not just
    // read an amount and a duration.
    struct Dot {
        std::uint32_t amount;
        EffectDuration duration;
        bool operator==(const Dot&) const = default;
    };
    struct Heal {
        std::uint32_t amount;
        bool operator==(const Heal&) const = default;
    };
    // Unlike Heal, there is no plain amount here: any figures belong to the nested tagged value,
    // which has to be inspected in turn.
    struct SpecialHeal {
        AbilityEffectSpecialHeal heal;
        bool operator==(const SpecialHeal&) const = default;
    };
    struct DisableRange {
        EffectDuration duration;
        bool operator==(const DisableRange&) const = default;
    };
    struct Invocation {
        InvocationKind kind;
        bool operator==(const Invocation&) const = default;
    };
    struct Trap {
        AbilityEffectTrap trap;
        bool operator==(const Trap&) const = default;
    };
    struct Death {
        bool operator==(const Death&) const = default;
    };
    struct Fog {
        EffectDuration duration;
        bool operator==(const Fog&) const = default;
    };
    struct Stabilization {
        EffectDuration duration;
        bool operator==(const Stabilization&) const = default;
    };
    struct PoisonAction {
        std::uint32_t amount;
        EffectDuration duration;
        bool operator==(const PoisonAction&) const = default;
    };
    // The spelling with a double n is repeated as a string in names. The two are independent, so
    // renaming the struct alone leaves the printed tag as it was.
    struct AdditionnalDamage {
        std::uint32_t amount;
        EffectTrigger trigger;
        bool operator==(const AdditionnalDamage&) const = default;
    };
    struct SwapDamageAndHeal {
        EffectDuration duration;
        bool operator==(const SwapDamageAndHeal&) const = default;
    };
    struct Resurrection {
        bool operator==(const Resurrection&) const = default;
    };
    // Describes a state and how long it lasts; there is no amount to count down.
    struct Shield {
        SpecialState state;
        EffectDuration duration;
        bool operator==(const Shield&) const = default;
    };
    struct CannotTargetCaster {
        EffectDuration duration;
        bool operator==(const CannotTargetCaster&) const = default;
    };
    struct LoseBonus {
        EffectDuration duration;
        bool operator==(const LoseBonus&) const = default;
    };
    struct OnlyAttackCaster {
        EffectDuration duration;
        bool operator==(const OnlyAttackCaster&) const = default;
    };
    struct Disenchant {
        bool operator==(const Disenchant&) const = default;
    };
    struct DisenchantEnemyEffects {
        bool operator==(const DisenchantEnemyEffects&) const = default;
    };
    struct DisableSummonHero {
        EffectDuration duration;
        bool operator==(const DisableSummonHero&) const = default;
    };
    struct Unsummon {
        std::uint32_t amount;
        bool operator==(const Unsummon&) const = default;
    };
    struct MutateDecor {
        CellKind kind;
        bool operator==(const MutateDecor&) const = default;
    };
    struct ChainAbility {
        bool operator==(const ChainAbility&) const = default;
    };
    struct DecreaseCooldown {
        std::uint32_t amount;
        bool operator==(const DecreaseCooldown&) const = default;
    };
    struct CancelHeroCallCooldown {
        bool operator==(const CancelHeroCallCooldown&) const = default;
    };
    struct SavePosition {
        EffectDuration duration;
        bool operator==(const SavePosition&) const = default;
    };
    // The one payload of the three position-recording effects that holds a cell: SavePosition has
    // just a duration and MoveToRecordPosition has nothing, so the latter needs a cell found
    // elsewhere.
    struct RecordedPosition {
        BoardPosition position;
        EffectDuration duration;
        bool operator==(const RecordedPosition&) const = default;
    };
    struct MoveToRecordPosition {
        bool operator==(const MoveToRecordPosition&) const = default;
    };
    // The gold is unsigned, so this effect cannot express a loss; a negative number converted to
    // it would wrap to a huge gain.
    struct AddGold {
        std::uint32_t gold;
        EffectTrigger trigger;
        bool operator==(const AddGold&) const = default;
    };
    struct Etheration {
        EffectDuration duration;
        bool operator==(const Etheration&) const = default;
    };
    struct Possession {
        bool operator==(const Possession&) const = default;
    };
    // Owns its id as a std::string, so copying an effect that holds this alternative copies the
    // text too. Possession, by contrast, names nobody.
    struct PossessedBy {
        std::string id;
        bool operator==(const PossessedBy&) const = default;
    };
    struct AlliesSeeThrough {
        EffectDuration duration;
        bool operator==(const AlliesSeeThrough&) const = default;
    };
    struct ControlTarget {
        EffectDuration duration;
        bool operator==(const ControlTarget&) const = default;
    };
    struct MoveNextToAlly {
        bool operator==(const MoveNextToAlly&) const = default;
    };
    using Variant = std::variant<
        Damage, SpecialDamage, ChangeCharacteristic, ChangeCharacteristicSelf, MoveToPosition,
        SwapPosition, SwapPositionWhenDamaged, Lift, Throw, ApplyMany,
        Invisibility, RevealInvisibility, Silence, Immobilization, Aoe,
        Move, MoveBySymmetry, Glyph, Dot, Heal,
        SpecialHeal, DisableRange, Invocation, Trap, Death,
        Fog, Stabilization, PoisonAction, AdditionnalDamage, SwapDamageAndHeal,
        Resurrection, Shield, CannotTargetCaster, LoseBonus, OnlyAttackCaster,
        Disenchant, DisenchantEnemyEffects, DisableSummonHero, Unsummon, MutateDecor,
        ChainAbility, DecreaseCooldown, CancelHeroCallCooldown, SavePosition, RecordedPosition,
        MoveToRecordPosition, AddGold, Etheration, Possession, PossessedBy,
        AlliesSeeThrough, ControlTarget, MoveNextToAlly>;
    // Entry n must name alternative n of Variant: index 18 is Dot in both lists. The size is
    // written out, so a 54th string fails to compile, whereas a missing one silently leaves an
    // empty view at the end. Inserting in the middle of one list alone mislabels every later
    // effect.
    static constexpr std::array<std::string_view, 53> names{
        "Damage", "SpecialDamage", "ChangeCharacteristic", "ChangeCharacteristicSelf", "MoveToPosition",
        "SwapPosition", "SwapPositionWhenDamaged", "Lift", "Throw", "ApplyMany",
        "Invisibility", "RevealInvisibility", "Silence", "Immobilization", "Aoe",
        "Move", "MoveBySymmetry", "Glyph", "Dot", "Heal",
        "SpecialHeal", "DisableRange", "Invocation", "Trap", "Death",
        "Fog", "Stabilization", "PoisonAction", "AdditionnalDamage", "SwapDamageAndHeal",
        "Resurrection", "Shield", "CannotTargetCaster", "LoseBonus", "OnlyAttackCaster",
        "Disenchant", "DisenchantEnemyEffects", "DisableSummonHero", "Unsummon", "MutateDecor",
        "ChainAbility", "DecreaseCooldown", "CancelHeroCallCooldown", "SavePosition", "RecordedPosition",
        "MoveToRecordPosition", "AddGold", "Etheration", "Possession", "PossessedBy",
        "AlliesSeeThrough", "ControlTarget", "MoveNextToAlly",
    };
    // Supplies the value member and index() that append_tagged uses; nothing else in this struct
    // declares them.
    MODEL_TAGGED_TYPE(AbilityEffect);
};

// Counted from names, so it is 53 and equals the number of alternatives only while the two lists
// have the same length.
inline constexpr std::size_t ability_effect_variant_count = AbilityEffect::names.size();

}  // namespace model
