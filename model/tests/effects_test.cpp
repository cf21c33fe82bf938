// Every variant of the effect enumerations, against texts written by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/debug_text.hpp"
#include "model/model_json.hpp"

namespace model {
namespace {

// One value with both of its expected texts. It stays an aggregate so that the tables below can
// list cases in plain braces.
template <class T> struct Case {
    std::string json;  // compact, as the writer must produce it
    T value;
    std::string debug;
};

// Checks each case in three ways and then checks that no variant was left out. `variant_count`
// must cover every index the cases can hold, because `seen` is indexed without a bounds check.
template <class T> void check_cases(const std::vector<Case<T>>& cases, std::size_t variant_count) {
    std::vector<bool> seen(variant_count, false);
    for (const auto& c : cases) {
        // Adds the case's JSON to any failure reported in this pass of the loop, since the
        // expectations below do not name the case themselves.
        SCOPED_TRACE(c.json);
        const auto decoded = json::decode_text<T>(c.json);
        // `value()` needs a successful result, so a refusal ends the function here and the
        // coverage check is skipped. Only `check_cases` returns: a test that calls it several
        // times goes on with its next table.
        ASSERT_TRUE(decoded.ok()) << decoded.error().text();
        // Reading and writing are each compared with the handwritten case, not with each other. A
        // wrong tag used in both directions would survive a plain round trip but fails here.
        EXPECT_EQ(decoded.value(), c.value);
        EXPECT_EQ(json::encode_text(c.value), c.json);
        EXPECT_EQ(debug_text(c.value), c.debug);
        // Marks the variant of the expected value, not of the decoded one, so coverage depends on
        // the table alone.
        seen[c.value.index()] = true;
    }
    // Reports every missing index, not just the first. With a count of 5 and cases for 0, 1, 2 and
    // 4, it names variant 3.
    for (std::size_t i = 0; i < variant_count; ++i) EXPECT_TRUE(seen[i]) << "variant " << i << " has no case";
}

using E = AbilityEffect;
using D = EffectDuration;
// Declared as `EffectDuration`, not as `D::Forever`, so the conversion from the payload happens
// once and the cases can pass it wherever a duration is expected.
const EffectDuration forever = D::Forever{};
EffectDuration turns(std::uint64_t n) { return D::ForTurnTimes{n}; }

TEST(AbilityEffectJson, EveryVariantRoundTrips) {
    // The middle column holds payload structs, which the implicit constructor from
    // `MODEL_TAGGED_TYPE` turns into effects. The JSON column shows the three written forms: no
    // fields gives a bare string such as `"Lift"`, one field gives `{"Damage":12}`, and several
    // give an array in field order, as in `{"Dot":[5,{"ForTurnTimes":3}]}`.
    const std::vector<Case<AbilityEffect>> cases = {
        {R"({"Damage":12})", E::Damage{12}, "Damage(12)"},
        {R"({"SpecialDamage":{"PercentMaxHealth":10}})", E::SpecialDamage{SpecialDamageKind::PercentMaxHealth{10}},
         "SpecialDamage(PercentMaxHealth(10))"},
        {R"({"ChangeCharacteristic":[{"PA":2},{"ForTurnTimes":1}]})",
         E::ChangeCharacteristic{{CharacteristicKind::PA, 2}, turns(1)}, "ChangeCharacteristic(PA(2), ForTurnTimes(1))"},
        {R"({"ChangeCharacteristicSelf":[{"Power":50},"Forever"]})",
         E::ChangeCharacteristicSelf{{CharacteristicKind::Power, 50}, forever},
         "ChangeCharacteristicSelf(Power(50), Forever)"},
        {R"("MoveToPosition")", E::MoveToPosition{}, "MoveToPosition"},
        {R"("SwapPosition")", E::SwapPosition{}, "SwapPosition"},
        {R"({"SwapPositionWhenDamaged":{"ForTurnTimes":2}})", E::SwapPositionWhenDamaged{turns(2)},
         "SwapPositionWhenDamaged(ForTurnTimes(2))"},
        {R"("Lift")", E::Lift{}, "Lift"},
        {R"("Throw")", E::Throw{}, "Throw"},
        {R"({"ApplyMany":"Allies"})", E::ApplyMany{EffectTargetFilter::Allies{}}, "ApplyMany(Allies)"},
        {R"({"Invisibility":{"ForTurnTimes":2}})", E::Invisibility{turns(2)}, "Invisibility(ForTurnTimes(2))"},
        {R"("RevealInvisibility")", E::RevealInvisibility{}, "RevealInvisibility"},
        {R"({"Silence":{"ForTurnTimes":1}})", E::Silence{turns(1)}, "Silence(ForTurnTimes(1))"},
        {R"({"Immobilization":{"ForTurnTimes":1}})", E::Immobilization{turns(1)}, "Immobilization(ForTurnTimes(1))"},
        {R"({"Aoe":{"Basic":1}})", E::Aoe{AreaShape::Basic{1}}, "Aoe(Basic(1))"},
        {R"({"Move":{"Push":2}})", E::Move{DisplacementKind::Push{2}}, "Move(Push(2))"},
        {R"("MoveBySymmetry")", E::MoveBySymmetry{}, "MoveBySymmetry"},
        {R"({"Glyph":[{"Damage":10},{"ForTurnTimes":2}]})", E::Glyph{GlyphEffect::Damage{10}, turns(2)},
         "Glyph(Damage(10), ForTurnTimes(2))"},
        {R"({"Dot":[5,{"ForTurnTimes":3}]})", E::Dot{5, turns(3)}, "Dot(5, ForTurnTimes(3))"},
        {R"({"Heal":20})", E::Heal{20}, "Heal(20)"},
        {R"({"SpecialHeal":{"HealByDamage":10}})", E::SpecialHeal{AbilityEffectSpecialHeal::HealByDamage{10}},
         "SpecialHeal(HealByDamage(10))"},
        {R"({"DisableRange":{"ForTurnTimes":1}})", E::DisableRange{turns(1)}, "DisableRange(ForTurnTimes(1))"},
        {R"({"Invocation":"Apprentice"})", E::Invocation{InvocationKind::Apprentice}, "Invocation(Apprentice)"},
        {R"({"Trap":{"Damage":30}})", E::Trap{AbilityEffectTrap::Damage{30}}, "Trap(Damage(30))"},
        {R"("Death")", E::Death{}, "Death"},
        {R"({"Fog":{"ForTurnTimes":2}})", E::Fog{turns(2)}, "Fog(ForTurnTimes(2))"},
        {R"({"Stabilization":{"ForTurnTimes":1}})", E::Stabilization{turns(1)}, "Stabilization(ForTurnTimes(1))"},
        {R"({"PoisonAction":[10,{"ForTurnTimes":2}]})", E::PoisonAction{10, turns(2)},
         "PoisonAction(10, ForTurnTimes(2))"},
        {R"({"AdditionnalDamage":[10,"IfMaxHealth"]})", E::AdditionnalDamage{10, EffectTrigger::IfMaxHealth{}},
         "AdditionnalDamage(10, IfMaxHealth)"},
        {R"({"SwapDamageAndHeal":{"ForTurnTimes":1}})", E::SwapDamageAndHeal{turns(1)},
         "SwapDamageAndHeal(ForTurnTimes(1))"},
        {R"("Resurrection")", E::Resurrection{}, "Resurrection"},
        {R"({"Shield":["Invulnerability",{"ForTurnTimes":1}]})", E::Shield{SpecialState::Invulnerability, turns(1)},
         "Shield(Invulnerability, ForTurnTimes(1))"},
        {R"({"CannotTargetCaster":{"ForTurnTimes":1}})", E::CannotTargetCaster{turns(1)},
         "CannotTargetCaster(ForTurnTimes(1))"},
        {R"({"LoseBonus":{"ForTurnTimes":1}})", E::LoseBonus{turns(1)}, "LoseBonus(ForTurnTimes(1))"},
        {R"({"OnlyAttackCaster":{"ForTurnTimes":1}})", E::OnlyAttackCaster{turns(1)},
         "OnlyAttackCaster(ForTurnTimes(1))"},
        {R"("Disenchant")", E::Disenchant{}, "Disenchant"},
        {R"("DisenchantEnemyEffects")", E::DisenchantEnemyEffects{}, "DisenchantEnemyEffects"},
        {R"({"DisableSummonHero":{"ForTurnTimes":1}})", E::DisableSummonHero{turns(1)},
         "DisableSummonHero(ForTurnTimes(1))"},
        {R"({"Unsummon":10})", E::Unsummon{10}, "Unsummon(10)"},
        {R"({"MutateDecor":"Forbidden"})", E::MutateDecor{CellKind::Forbidden}, "MutateDecor(Forbidden)"},
        {R"("ChainAbility")", E::ChainAbility{}, "ChainAbility"},
        {R"({"DecreaseCooldown":1})", E::DecreaseCooldown{1}, "DecreaseCooldown(1)"},
        {R"("CancelHeroCallCooldown")", E::CancelHeroCallCooldown{}, "CancelHeroCallCooldown"},
        {R"({"SavePosition":{"ForTurnTimes":2}})", E::SavePosition{turns(2)}, "SavePosition(ForTurnTimes(2))"},
        {R"({"RecordedPosition":[{"i":3,"j":4},"Forever"]})", E::RecordedPosition{{3, 4}, forever},
         "RecordedPosition(BoardPosition { i: 3, j: 4 }, Forever)"},
        {R"("MoveToRecordPosition")", E::MoveToRecordPosition{}, "MoveToRecordPosition"},
        {R"({"AddGold":[100,"Always"]})", E::AddGold{100, EffectTrigger::Always{}}, "AddGold(100, Always)"},
        {R"({"Etheration":{"ForTurnTimes":1}})", E::Etheration{turns(1)}, "Etheration(ForTurnTimes(1))"},
        {R"("Possession")", E::Possession{}, "Possession"},
        {R"({"PossessedBy":"c\"7\\"})", E::PossessedBy{"c\"7\\"}, R"(PossessedBy("c\"7\\"))"},
        {R"({"AlliesSeeThrough":{"ForTurnTimes":1}})", E::AlliesSeeThrough{turns(1)},
         "AlliesSeeThrough(ForTurnTimes(1))"},
        {R"({"ControlTarget":{"ForTurnTimes":1}})", E::ControlTarget{turns(1)}, "ControlTarget(ForTurnTimes(1))"},
        {R"("MoveNextToAlly")", E::MoveNextToAlly{}, "MoveNextToAlly"},
    };
    // `check_cases` accepts the same variant twice, so the fixed size also catches an extra or
    // repeated entry. A new variant needs a new case and a higher number here.
    EXPECT_EQ(cases.size(), 53u);
    check_cases(cases, ability_effect_variant_count);
}

TEST(EffectParametersJson, EveryVariantRoundTrips) {
    // The template argument must be spelled out, since `T` cannot be deduced from nested braces.
    // 18446744073709551615 is the largest unsigned 64-bit value; a reader going through `double`
    // would round it up to 18446744073709551616 and fail.
    check_cases<EffectDuration>({{R"("Forever")", D::Forever{}, "Forever"},
                                 {R"({"ForTurnTimes":18446744073709551615})", turns(18446744073709551615u),
                                  "ForTurnTimes(18446744073709551615)"}},
                                2);
    // `OnTheWay` has no field and is written as a bare string, while its siblings are objects with
    // one key. The zero in `Basic` shows that a zero payload is still written out.
    check_cases<AreaShape>({{R"({"Basic":0})", AreaShape::Basic{0}, "Basic(0)"},
                            {R"({"Front":2})", AreaShape::Front{2}, "Front(2)"},
                            {R"({"FrontLine":3})", AreaShape::FrontLine{3}, "FrontLine(3)"},
                            {R"({"BasicWithoutCenter":1})", AreaShape::BasicWithoutCenter{1}, "BasicWithoutCenter(1)"},
                            {R"("OnTheWay")", AreaShape::OnTheWay{}, "OnTheWay"}},
                           5);
    check_cases<DisplacementKind>({{R"({"Push":2})", DisplacementKind::Push{2}, "Push(2)"},
                                   {R"({"Pull":2})", DisplacementKind::Pull{2}, "Pull(2)"},
                                   {R"({"Scatter":1})", DisplacementKind::Scatter{1}, "Scatter(1)"}},
                                  3);
    // The payloads differ in sign: `Reach` and `PA` take negative numbers, whereas `Health` goes
    // up to the unsigned 32-bit maximum. -2147483648 is the lowest signed 32-bit value; its
    // literal has a wider type before negation, but the constant fits, so the braces do not reject
    // it as narrowing.
    check_cases<GlyphEffect>({{R"({"Damage":10})", GlyphEffect::Damage{10}, "Damage(10)"},
                              {R"({"Reach":-1})", GlyphEffect::Reach{-1}, "Reach(-1)"},
                              {R"({"PA":-2147483648})", GlyphEffect::PA{-2147483648}, "PA(-2147483648)"},
                              {R"({"PM":1})", GlyphEffect::PM{1}, "PM(1)"},
                              {R"({"Health":4294967295})", GlyphEffect::Health{4294967295u}, "Health(4294967295)"}},
                             5);
    using K = SpecialDamageKind;
    // Several names differ only by a prefix or a middle word, so each has its own case to show
    // that whole names are matched. The closing 6 is the number of variants to be covered.
    check_cases<SpecialDamageKind>(
        {{R"({"ToSelf":10})", K::ToSelf{10}, "ToSelf(10)"},
         {R"({"ToSelfPercentTargetCurrentHealth":20})", K::ToSelfPercentTargetCurrentHealth{20},
          "ToSelfPercentTargetCurrentHealth(20)"},
         {R"({"PercentCurrentHealth":20})", K::PercentCurrentHealth{20}, "PercentCurrentHealth(20)"},
         {R"({"PercentMaxHealth":10})", K::PercentMaxHealth{10}, "PercentMaxHealth(10)"},
         {R"({"PercentMissingHealth":30})", K::PercentMissingHealth{30}, "PercentMissingHealth(30)"},
         {R"({"PercentByDamageReceivedOnTurn":50})", K::PercentByDamageReceivedOnTurn{50},
          "PercentByDamageReceivedOnTurn(50)"}},
        6);
    using H = AbilityEffectSpecialHeal;
    // `Regenerate` has two fields and becomes an array, with the duration nested in its own form.
    // The other two have one field and put the number directly under the key.
    check_cases<AbilityEffectSpecialHeal>(
        {{R"({"Regenerate":[5,{"ForTurnTimes":3}]})", H::Regenerate{5, turns(3)}, "Regenerate(5, ForTurnTimes(3))"},
         {R"({"HealByDamage":10})", H::HealByDamage{10}, "HealByDamage(10)"},
         {R"({"PercentMissingHealth":50})", H::PercentMissingHealth{50}, "PercentMissingHealth(50)"}},
        3);
    using T = AbilityEffectTrap;
    // `Damage` and `Death` are also names of `AbilityEffect` variants. The type asked for decides
    // which enumeration they belong to, so the same text `{"Damage":30}` is valid for both.
    check_cases<AbilityEffectTrap>({{R"({"Damage":30})", T::Damage{30}, "Damage(30)"},
                                    {R"("Death")", T::Death{}, "Death"},
                                    {R"({"AoeDamage":[20,1]})", T::AoeDamage{20, 1}, "AoeDamage(20, 1)"}},
                                   3);
    using F = EffectTargetFilter;
    // `NewHero` wraps another enumeration: the inner `"Forever"` keeps its bare form and becomes
    // the value under the outer key.
    check_cases<EffectTargetFilter>({{R"("All")", F::All{}, "All"},
                                     {R"("Injured")", F::Injured{}, "Injured"},
                                     {R"("Allies")", F::Allies{}, "Allies"},
                                     {R"({"NewHero":"Forever"})", F::NewHero{forever}, "NewHero(Forever)"}},
                                    4);
    using G = EffectTrigger;
    // Both forms of a nested duration appear here: a bare string under `OnDamageReceived` and an
    // object under `OnHeroSpawn`. The misspelt `OnEnnemyHitted` is the tag itself and must match
    // letter for letter.
    check_cases<EffectTrigger>(
        {{R"({"OnDamageReceived":"Forever"})", G::OnDamageReceived{forever}, "OnDamageReceived(Forever)"},
         {R"("IfMaxHealth")", G::IfMaxHealth{}, "IfMaxHealth"},
         {R"("IfHaveDot")", G::IfHaveDot{}, "IfHaveDot"},
         {R"({"TargetHasMoreHealthThan":100})", G::TargetHasMoreHealthThan{100}, "TargetHasMoreHealthThan(100)"},
         {R"({"SelfHasLessHealthThan":50})", G::SelfHasLessHealthThan{50}, "SelfHasLessHealthThan(50)"},
         {R"("NoHeroAdjacent")", G::NoHeroAdjacent{}, "NoHeroAdjacent"},
         {R"({"OnHeroSpawn":{"ForTurnTimes":3}})", G::OnHeroSpawn{turns(3)}, "OnHeroSpawn(ForTurnTimes(3))"},
         {R"("OnEnnemyHitted")", G::OnEnnemyHitted{}, "OnEnnemyHitted"},
         {R"("Always")", G::Always{}, "Always"}},
        9);
}

TEST(EffectParametersJson, UnitEnumerationsRoundTrip) {
    // Listed in enumerator order, because the loop compares each position with the numeric value.
    // `"ReflectDamage"` at position 2 must decode to the enumerator whose value is 2.
    const char* states[] = {"Invulnerability", "Immunity", "ReflectDamage", "Untargetable",
                            "InvulnerabilityToRangeAttack"};
    for (std::size_t i = 0; i < 5; ++i) {
        // JSON needs the quotes, while the debug text below is compared with the bare name.
        const std::string text = std::string("\"") + states[i] + "\"";
        const auto state = json::decode_text<SpecialState>(text);
        ASSERT_TRUE(state.ok()) << text;
        EXPECT_EQ(static_cast<std::size_t>(state.value()), i);
        EXPECT_EQ(json::encode_text(state.value()), text);
        EXPECT_EQ(debug_text(state.value()), states[i]);
    }
    const char* kinds[] = {"Occulting", "NonOcculting", "Forbidden"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Builds `{"Occulting":null}` and its siblings, the object form of a name without payload.
        // Only reading is checked, because the writer emits the bare string instead, as the
        // `MutateDecor` case above shows.
        const auto kind = json::decode_text<CellKind>(std::string("{\"") + kinds[i] + "\":null}");
        ASSERT_TRUE(kind.ok());
        EXPECT_EQ(static_cast<std::size_t>(kind.value()), i);
    }
}

// The forms the reader accepts besides the written one.
TEST(AbilityEffectJson, AlternativeFormsReadTheSame) {
    // These texts are only decoded; encoding would not give them back. `{"Lift": null}`, for one,
    // is written as `"Lift"`. The table covers null payloads at the outer and inner level, a
    // position given as an array, and whitespace around every token.
    const std::vector<std::pair<std::string, AbilityEffect>> cases = {
        {R"({"Lift": null})", E::Lift{}},
        {R"({"Shield": [{"Immunity": null}, {"Forever": null}]})", E::Shield{SpecialState::Immunity, forever}},
        {R"({"Aoe": "OnTheWay"})", E::Aoe{AreaShape::OnTheWay{}}},
        {R"({"Glyph": [{"PA": -2}, "Forever"]})", E::Glyph{GlyphEffect::PA{-2}, forever}},
        {R"({"Damage": 4294967295})", E::Damage{4294967295u}},
        {R"({"RecordedPosition": [[3, 4], "Forever"]})", E::RecordedPosition{{3, 4}, forever}},
        {R"({"Trap": {"Death": null}})", E::Trap{AbilityEffectTrap::Death{}}},
        {" \t\n{ \"Dot\" : [ 5 , \"Forever\" ] } ", E::Dot{5, forever}},
    };
    for (const auto& [text, expected] : cases) {
        const auto decoded = json::decode_text<AbilityEffect>(text);
        // The text is added by hand because this loop has no trace. A refusal ends the whole test,
        // so later entries are not tried.
        ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error().text();
        EXPECT_EQ(decoded.value(), expected) << text;
    }
}

// `message` may stop early, which lets an entry for an unknown variant quote just the first few
// names of a long list.
struct Refusal {
    std::string json;
    std::string message;  // expected start of the error text
};

TEST(AbilityEffectJson, RefusalsNameTheFault) {
    // Too few and too many elements fail differently: `[5]` is reported by its length, while `[5,
    // "Forever", 7]` yields its two elements and then fails on what is left. Numbers are judged by
    // spelling as well as value, so `12.0` and `1e2` are refused although both are whole. The
    // range cases sit one step past the limit, such as 4294967296 for u32 and 2147483648 for i32.
    // An object must hold exactly one key, so both `{}` and two keys are refused.
    const std::vector<Refusal> cases = {
        {R"({"Lift": 1})", "invalid type: integer `1`, expected unit"},
        {R"("Damage")", "invalid type: unit variant, expected newtype variant"},
        {R"("Dot")", "invalid type: unit variant, expected tuple variant"},
        {R"({"Dot": [5]})", "invalid length 1, expected tuple variant AbilityEffect::Dot with 2 elements"},
        {R"({"Dot": []})", "invalid length 0, expected tuple variant AbilityEffect::Dot with 2 elements"},
        {R"({"Dot": [5, "Forever", 7]})", "trailing characters"},
        {R"({"Dot": 5})", "invalid type: integer `5`, expected tuple variant AbilityEffect::Dot"},
        {R"({"Damage": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"Damage": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"Damage": 12.0})", "invalid type: floating point `12.0`, expected u32"},
        {R"({"Damage": 1e2})", "invalid type: floating point `1e2`, expected u32"},
        {R"({"Glyph": [{"Damage": -2}, "Forever"]})", "invalid value: integer `-2`, expected u32"},
        {R"({"Aoe": "Basic"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"damage": 3})", "unknown variant `damage`, expected one of `Damage`, `SpecialDamage`, "
                             "`ChangeCharacteristic`, `ChangeCharacteristicSelf`, `MoveToPosition`"},
        {R"({"Heal": 20, "Damage": 3})", "expected value"},
        {R"({})", "expected value"},
        {R"(12)", "expected value"},
        {R"({"Shield": ["invulnerability", "Forever"]})",
         "unknown variant `invulnerability`, expected one of `Invulnerability`, `Immunity`, `ReflectDamage`, "
         "`Untargetable`, `InvulnerabilityToRangeAttack`"},
        {R"({"Silence": "ForTurnTimes"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"Silence": {"Forever": 0}})", "invalid type: integer `0`, expected unit"},
        {R"({"Silence": {"ForTurnTimes": -1}})", "invalid value: integer `-1`, expected u64"},
        {R"({"Silence": {"ForTurnTimes": 1.0}})", "invalid type: floating point `1.0`, expected u64"},
        {R"({"Silence": {"ForTurnTimes": 18446744073709551616}})",
         "invalid value: integer `18446744073709551616`, expected u64"},
        {R"({"Aoe": {"Basic": 4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"Trap": {"AoeDamage": [20]}})",
         "invalid length 1, expected tuple variant AbilityEffectTrap::AoeDamage with 2 elements"},
        {R"({"Trap": {"AoeDamage": [20, 1, 5]}})", "trailing characters"},
        {R"({"Trap": {"AoeDamage": 20}})", "invalid type: integer `20`, expected tuple variant AbilityEffectTrap::AoeDamage"},
        {R"({"SpecialHeal": {"Regenerate": 5}})",
         "invalid type: integer `5`, expected tuple variant AbilityEffectSpecialHeal::Regenerate"},
        {R"({"ApplyMany": "NewHero"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"ChangeCharacteristic": ["PA", "Forever"]})", "invalid type: unit variant, expected newtype variant"},
        {R"({"ChangeCharacteristic": [{"PA": 2147483648}, "Forever"]})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"ChangeCharacteristic": [{"PA": 1.5}, "Forever"]})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"PossessedBy": 7})", "invalid type: integer `7`, expected a string"},
    };
    for (const auto& c : cases) {
        const auto decoded = json::decode_text<AbilityEffect>(c.json);
        // The error is read only from a failed result, so a text that is wrongly accepted ends the
        // test here. A wrong message below does not, and the remaining entries still run.
        ASSERT_FALSE(decoded.ok()) << c.json;
        EXPECT_TRUE(decoded.error().message.starts_with(c.message))
            << c.json << "\n  got: " << decoded.error().message << "\n  expected: " << c.message;
    }
}

TEST(AbilityEffectJson, UnknownNameListsAllVariantsInOrder) {
    // Uses the bare string form, whereas the `damage` entry above puts its unknown name in an
    // object; both lead to the same wording.
    const auto decoded = json::decode_text<AbilityEffect>(R"("Zap")");
    ASSERT_FALSE(decoded.ok());
    std::string expected = "unknown variant `Zap`, expected one of ";
    // The separator goes before every name but the first, giving `Damage`, then a comma and
    // `SpecialDamage`, each in backquotes and with nothing after the last.
    for (std::size_t i = 0; i < AbilityEffect::names.size(); ++i) {
        expected += (i > 0 ? ", `" : "`") + std::string(AbilityEffect::names[i]) + "`";
    }
    // Compares the whole message, so a shortened list would fail here although it could pass the
    // prefix check above.
    EXPECT_EQ(decoded.error().message, expected);
    // The expected text is built from `names`, so a change of order there would go unnoticed by
    // the comparison above. The literal ending fixes the last two names independently.
    EXPECT_TRUE(decoded.error().message.ends_with("`ControlTarget`, `MoveNextToAlly`"));
}

TEST(AbilityEffectValue, EqualityAndCopies) {
    // Variant, kind and amount agree and only the nested duration differs, 1 against 2 turns, so
    // equality must reach the innermost payload.
    EXPECT_NE(AbilityEffect(E::ChangeCharacteristic{{CharacteristicKind::PA, 2}, turns(1)}),
              AbilityEffect(E::ChangeCharacteristic{{CharacteristicKind::PA, 2}, turns(2)}));
    // Two separately built values: they must be equal by content, including the duration inside
    // them.
    EXPECT_EQ(AbilityEffect(E::Dot{5, forever}), AbilityEffect(E::Dot{5, forever}));
    EXPECT_NE(EffectDuration(turns(2)), EffectDuration(turns(3)));
    EXPECT_EQ(AbilityEffectSpecialHeal(AbilityEffectSpecialHeal::Regenerate{5, forever}),
              AbilityEffectSpecialHeal(AbilityEffectSpecialHeal::Regenerate{5, forever}));
    // same payload, different variant
    EXPECT_NE(AbilityEffect(E::Damage{3}), AbilityEffect(E::Heal{3}));

    // Held by pointer so that the original can be destroyed while its copy is still in use.
    auto original = std::make_unique<AbilityEffect>(E::PossessedBy{"ghost-1"});
    const AbilityEffect copy = *original;
    // The mutable `get_if` gives access to the payload in place. It returns null for another
    // variant, but `original` was built as `PossessedBy`, so the dereference holds.
    original->get_if<E::PossessedBy>()->id = "changed";
    // Ends the original's lifetime before the copy is read. A copy that shared its string would by
    // now show `changed` or refer to freed memory.
    original.reset();
    EXPECT_EQ(copy.get_if<E::PossessedBy>()->id, "ghost-1");
}

}  // namespace
}  // namespace model
