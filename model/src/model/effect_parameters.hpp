/*
 * Describes the choices that shape an effect, such as how long it lasts, where it reaches or when
 * it fires, as closed value types. A tagged type groups its payload structs, a std::variant over
 * them and a table of their names, with alternative i of the variant and entry i of the table
 * standing for the same struct. The plain enumerations instead specialise EnumInfo, which lets
 * name, from_name and from_index work on them. EffectDuration is defined first because later types
 * hold it by value.
 */
#pragma once

// The small enumerations that parametrise ability effects.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "model/identifiers.hpp"
#include "model/tagged.hpp"

namespace model {

// Forever is the first alternative, so a default-constructed Variant holds Forever and not
// ForTurnTimes{0}.
struct EffectDuration {
    struct Forever {
        bool operator==(const Forever&) const = default;
    };
    struct ForTurnTimes {
        // 64 bits wide, unlike the 32-bit numbers of the other payloads here. There is no default
        // initialiser, so a plain local ForTurnTimes leaves turns unset, while ForTurnTimes{}
        // gives 0; the type itself does not forbid 0.
        std::uint64_t turns;
        bool operator==(const ForTurnTimes&) const = default;
    };
    using Variant = std::variant<Forever, ForTurnTimes>;
    // Must follow the order of Variant: index 1 is ForTurnTimes in both. Reordering one list alone
    // would attach names to the wrong payloads with no compile error here.
    static constexpr std::array<std::string_view, 2> names{"Forever", "ForTurnTimes"};
    MODEL_TAGGED_TYPE(EffectDuration);
};

// The sized shapes have identical members but are separate types, so Basic{2} and Front{2} held in
// a Variant compare unequal: std::variant compares the active index before the values.
struct AreaShape {
    struct Basic {
        std::uint32_t size;
        bool operator==(const Basic&) const = default;
    };
    struct Front {
        std::uint32_t size;
        bool operator==(const Front&) const = default;
    };
    struct FrontLine {
        std::uint32_t size;
        bool operator==(const FrontLine&) const = default;
    };
    struct BasicWithoutCenter {
        std::uint32_t size;
        bool operator==(const BasicWithoutCenter&) const = default;
    };
    struct OnTheWay {
        bool operator==(const OnTheWay&) const = default;
    };
    using Variant = std::variant<Basic, Front, FrontLine, BasicWithoutCenter, OnTheWay>;
    // Surplus names fail to compile, but a missing one leaves an empty string at the end, since
    // the array length is fixed at 5.
    static constexpr std::array<std::string_view, 5> names{"Basic", "Front", "FrontLine", "BasicWithoutCenter",
                                                           "OnTheWay"};
    MODEL_TAGGED_TYPE(AreaShape);
};

struct DisplacementKind {
    struct Push {
        // Unsigned, so the direction lies in the choice of alternative and cannot be given by a
        // minus sign; assigning -1 would wrap to 4294967295.
        std::uint32_t cells;
        bool operator==(const Push&) const = default;
    };
    struct Pull {
        std::uint32_t cells;
        bool operator==(const Pull&) const = default;
    };
    struct Scatter {
        std::uint32_t cells;
        bool operator==(const Scatter&) const = default;
    };
    using Variant = std::variant<Push, Pull, Scatter>;
    static constexpr std::array<std::string_view, 3> names{"Push", "Pull", "Scatter"};
    MODEL_TAGGED_TYPE(DisplacementKind);
};

// The characteristic glyphs carry signed amounts, the damage and health ones unsigned.
struct GlyphEffect {
    struct Damage {
        std::uint32_t amount;
        bool operator==(const Damage&) const = default;
    };
    struct Reach {
        std::int32_t amount;
        bool operator==(const Reach&) const = default;
    };
    struct PA {
        std::int32_t amount;
        bool operator==(const PA&) const = default;
    };
    struct PM {
        std::int32_t amount;
        bool operator==(const PM&) const = default;
    };
    struct Health {
        std::uint32_t amount;
        bool operator==(const Health&) const = default;
    };
    using Variant = std::variant<Damage, Reach, PA, PM, Health>;
    static constexpr std::array<std::string_view, 5> names{"Damage", "Reach", "PA", "PM", "Health"};
    MODEL_TAGGED_TYPE(GlyphEffect);
};

// Except for ToSelf (an amount) the number is a whole percentage.
struct SpecialDamageKind {
    struct ToSelf {
        std::uint32_t amount;
        bool operator==(const ToSelf&) const = default;
    };
    struct ToSelfPercentTargetCurrentHealth {
        std::uint32_t percent;
        bool operator==(const ToSelfPercentTargetCurrentHealth&) const = default;
    };
    struct PercentCurrentHealth {
        std::uint32_t percent;
        bool operator==(const PercentCurrentHealth&) const = default;
    };
    struct PercentMaxHealth {
        std::uint32_t percent;
        bool operator==(const PercentMaxHealth&) const = default;
    };
    struct PercentMissingHealth {
        std::uint32_t percent;
        bool operator==(const PercentMissingHealth&) const = default;
    };
    struct PercentByDamageReceivedOnTurn {
        std::uint32_t percent;
        bool operator==(const PercentByDamageReceivedOnTurn&) const = default;
    };
    using Variant = std::variant<ToSelf, ToSelfPercentTargetCurrentHealth, PercentCurrentHealth, PercentMaxHealth,
                                 PercentMissingHealth, PercentByDamageReceivedOnTurn>;
    static constexpr std::array<std::string_view, 6> names{"ToSelf",
                                                           "ToSelfPercentTargetCurrentHealth",
                                                           "PercentCurrentHealth",
                                                           "PercentMaxHealth",
                                                           "PercentMissingHealth",
                                                           "PercentByDamageReceivedOnTurn"};
    MODEL_TAGGED_TYPE(SpecialDamageKind);
};

struct AbilityEffectSpecialHeal {
    struct Regenerate {
        std::uint32_t amount;
        // Held by value, so copying a Regenerate copies its duration too, and two of them are
        // equal only when both amount and duration match.
        EffectDuration duration;
        bool operator==(const Regenerate&) const = default;
    };
    struct HealByDamage {
        std::uint32_t amount;
        bool operator==(const HealByDamage&) const = default;
    };
    struct PercentMissingHealth {
        std::uint32_t percent;
        bool operator==(const PercentMissingHealth&) const = default;
    };
    using Variant = std::variant<Regenerate, HealByDamage, PercentMissingHealth>;
    static constexpr std::array<std::string_view, 3> names{"Regenerate", "HealByDamage", "PercentMissingHealth"};
    MODEL_TAGGED_TYPE(AbilityEffectSpecialHeal);
};

struct AbilityEffectTrap {
    struct Damage {
        std::uint32_t damage;
        bool operator==(const Damage&) const = default;
    };
    struct Death {
        bool operator==(const Death&) const = default;
    };
    // damage first, area size second
    struct AoeDamage {
        std::uint32_t damage;
        std::uint32_t size;
        bool operator==(const AoeDamage&) const = default;
    };
    using Variant = std::variant<Damage, Death, AoeDamage>;
    static constexpr std::array<std::string_view, 3> names{"Damage", "Death", "AoeDamage"};
    MODEL_TAGGED_TYPE(AbilityEffectTrap);
};

// Values run from 0 without gaps, which name and from_index need: they cast between the value and
// an index into special_state_names. ReflectDamage is 2 in both.
enum class SpecialState : std::uint8_t {
    Invulnerability,
    Immunity,
    ReflectDamage,
    Untargetable,
    InvulnerabilityToRangeAttack,
};
// Kept by hand: a new enumerator needs this count raised and its name added at the same place in
// the table. With the old count, name would give a question mark for it.
inline constexpr std::size_t special_state_count = 5;
inline constexpr std::array<std::string_view, special_state_count> special_state_names{
    "Invulnerability", "Immunity", "ReflectDamage", "Untargetable", "InvulnerabilityToRangeAttack"};
template <> struct EnumInfo<SpecialState> {
    static constexpr std::size_t count = special_state_count;
    // A reference to the table above, not a second copy, so the strings have a single source.
    static constexpr const std::array<std::string_view, count>& names = special_state_names;
};

struct EffectTargetFilter {
    struct All {
        bool operator==(const All&) const = default;
    };
    struct Injured {
        bool operator==(const Injured&) const = default;
    };
    struct Allies {
        bool operator==(const Allies&) const = default;
    };
    struct NewHero {
        EffectDuration duration;
        bool operator==(const NewHero&) const = default;
    };
    using Variant = std::variant<All, Injured, Allies, NewHero>;
    static constexpr std::array<std::string_view, 4> names{"All", "Injured", "Allies", "NewHero"};
    MODEL_TAGGED_TYPE(EffectTargetFilter);
};

// Two alternatives carry a duration, two a health threshold and the other five nothing, so the
// active alternative must be known before a member can be read.
struct EffectTrigger {
    struct OnDamageReceived {
        EffectDuration duration;
        bool operator==(const OnDamageReceived&) const = default;
    };
    struct IfMaxHealth {
        bool operator==(const IfMaxHealth&) const = default;
    };
    struct IfHaveDot {
        bool operator==(const IfHaveDot&) const = default;
    };
    struct TargetHasMoreHealthThan {
        std::uint32_t health;
        bool operator==(const TargetHasMoreHealthThan&) const = default;
    };
    struct SelfHasLessHealthThan {
        std::uint32_t health;
        bool operator==(const SelfHasLessHealthThan&) const = default;
    };
    struct NoHeroAdjacent {
        bool operator==(const NoHeroAdjacent&) const = default;
    };
    struct OnHeroSpawn {
        EffectDuration duration;
        bool operator==(const OnHeroSpawn&) const = default;
    };
    struct OnEnnemyHitted {
        bool operator==(const OnEnnemyHitted&) const = default;
    };
    struct Always {
        bool operator==(const Always&) const = default;
    };
    using Variant = std::variant<OnDamageReceived, IfMaxHealth, IfHaveDot, TargetHasMoreHealthThan,
                                 SelfHasLessHealthThan, NoHeroAdjacent, OnHeroSpawn, OnEnnemyHitted, Always>;
    // Index 3 is TargetHasMoreHealthThan and index 8 is Always, as in Variant. A new trigger must
    // go at the same index in both lists, with the 9 raised to match.
    static constexpr std::array<std::string_view, 9> names{
        "OnDamageReceived", "IfMaxHealth",  "IfHaveDot",      "TargetHasMoreHealthThan", "SelfHasLessHealthThan",
        "NoHeroAdjacent",   "OnHeroSpawn", "OnEnnemyHitted", "Always"};
    MODEL_TAGGED_TYPE(EffectTrigger);
};

// A plain enumeration, as no kind carries data. Forbidden is the value 2 here and is a different
// thing from CellState::Forbidden, which is a payload type.
enum class CellKind : std::uint8_t {
    Occulting,
    NonOcculting,
    Forbidden,
};
inline constexpr std::size_t cell_kind_count = 3;
inline constexpr std::array<std::string_view, cell_kind_count> cell_kind_names{"Occulting", "NonOcculting",
                                                                               "Forbidden"};
// Without this specialisation CellKind would fail the NamedEnum constraint, and
// name(CellKind::Forbidden) would not compile.
template <> struct EnumInfo<CellKind> {
    static constexpr std::size_t count = cell_kind_count;
    static constexpr const std::array<std::string_view, count>& names = cell_kind_names;
};

}  // namespace model
