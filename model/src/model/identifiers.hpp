/*
 * Ties each identifier, a one-byte enumerator, to its number and its text. For each set the enum,
 * a hand-kept count and a table of names stand side by side, and a specialisation of EnumInfo
 * hands the last two to the generic functions at the end. Those go both ways: name and index_of
 * turn a value into text or a number, while from_name and from_index turn text or a number into an
 * optional that is empty when nothing matches. All of this rests on an enum and its table having
 * the same order, since the enumerator's number is used directly as the index.
 */
#pragma once

// The game's closed identifier sets. Every value equals its position in the
// declaration order: the rules tables and the saved files rely on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace model {

// count and names of a plain identifier enumeration, for iteration and lookup
template <class E> struct EnumInfo;

// No enumerator has an explicit number, so Warrior is 0 and Ghost 13. A class put in before Bowman
// would move Bowman from 1 to 2 and everything after it likewise; a new one at the end leaves the
// old numbers alone.
enum class HeroClass : std::uint8_t {
    Warrior, Bowman, Wizard, Thief, Robot, Necromancer, Druid,
    Troll, Mermaid, Scientist, Doctor, Medium, Dwarf, Ghost,
};
// Has to equal the number of enumerators. If it lags behind, name gives a question mark for the
// new class, and neither from_name nor from_index can produce it.
inline constexpr std::size_t hero_class_count = 14;
// With fewer strings than hero_class_count the rest become empty views without a compile error,
// and from_name of an empty text would then match one; too many strings do not compile.
inline constexpr std::array<std::string_view, hero_class_count> hero_class_names = {
    "Warrior", "Bowman", "Wizard", "Thief", "Robot", "Necromancer", "Druid",
    "Troll", "Mermaid", "Scientist", "Doctor", "Medium", "Dwarf", "Ghost",
};
template <> struct EnumInfo<HeroClass> {
    static constexpr std::size_t count = hero_class_count;
    static constexpr const std::array<std::string_view, count>& names = hero_class_names;
};
// Every name here but Sincere is also an AbilityId, with another number: Tree is 4 here and 84
// there. Do not convert between the two sets by casting the number.
enum class InvocationKind : std::uint8_t {
    Apprentice, MagicDial, Double, Sincere, Tree, Diciple, DragonRobot, Workbench, Greed,
};
inline constexpr std::size_t invocation_kind_count = 9;
inline constexpr std::array<std::string_view, invocation_kind_count> invocation_kind_names = {
    "Apprentice", "MagicDial", "Double", "Sincere", "Tree", "Diciple", "DragonRobot", "Workbench", "Greed",
};
template <> struct EnumInfo<InvocationKind> {
    static constexpr std::size_t count = invocation_kind_count;
    static constexpr const std::array<std::string_view, count>& names = invocation_kind_names;
};
enum class CharacteristicKind : std::uint8_t {
    PA, PM, PO, Health, Power, Healing, Resistance, Blocking, Dodge, Invocation,
};
inline constexpr std::size_t characteristic_kind_count = 10;
// A swapped pair goes unnoticed by the compiler: with PM and PO exchanged here,
// name(CharacteristicKind::PM) would return PO.
inline constexpr std::array<std::string_view, characteristic_kind_count> characteristic_kind_names = {
    "PA", "PM", "PO", "Health", "Power", "Healing", "Resistance", "Blocking", "Dodge", "Invocation",
};
template <> struct EnumInfo<CharacteristicKind> {
    static constexpr std::size_t count = characteristic_kind_count;
    static constexpr const std::array<std::string_view, count>& names = characteristic_kind_names;
};
// Values run from 0 to 98, in sixteen rows of six and a last row of three. The table of names
// keeps the same rows, so the two can be compared place by place: LongSpear is fifth in the tenth
// row of both, number 9 * 6 + 4 = 58.
enum class EquipmentId : std::uint8_t {
    SuperSword, MagicHat, LongBow, Yaourt, LeatherCap, WoodenShield,
    RunningShoes, SharpDagger, SmallPotion, FeatherCloak, IronHelmet, ChainMail,
    PlateArmor, TowerShield, SpikedShield, HuntersBoots, WindBoots, EagleEye,
    Spyglass, SniperScope, ApprenticeWand, ArchmageStaff, EnergyDrink, TimeWatch,
    BerserkerAxe, GiantHammer, AssassinBlade, LuckyClover, NinjaScarf, GuardianBelt,
    AnchorAmulet, TrollBlood, GreatPotion, HealerRobe, HealingAmulet, SoothingStaff,
    HerbalSatchel, LifeweaverGloves, SanctuaryCharm, RegrowthBoots, PriesthoodCirclet, RestorativeTome,
    VitalityPendant, CelestialVial, SummonerTome, NecroSkull, BeastWhistle, MonkBeads,
    DragonScale, PhoenixFeather, ThiefGloves, RoyalCrown, WarriorHelm, CrystalBall,
    BlessedRing, CursedRing, IronGauntlets, SwiftBracers, LongSpear, IronSword,
    VenomDagger, WarBanner, ExecutionerAxe, ScoutBow, HawkFeather, RuneStone,
    StormCloak, SteelBracer, KnightShield, BulwarkBoots, MountainHelm, OgreHide,
    MarathonBoots, SprintAnklet, ChronoRing, FocusLens, BattleHorn, ScholarMonocle,
    SharpshooterVest, ShadowCloak, NimbleGloves, SpiritTotem, CharmedFlute, ConjurerRing,
    HolyGrail, MendingBandage, RedCrossBadge, AngelWing, ElixirFlask, PalmOfLife,
    DruidStaff, GladiatorHelm, GuardianAmulet, Thornmail, LichCrown, DragonFang,
    TitanGauntlets, WarlordArmor, ArchangelCape,
};
inline constexpr std::size_t equipment_id_count = 99;
inline constexpr std::array<std::string_view, equipment_id_count> equipment_id_names = {
    "SuperSword", "MagicHat", "LongBow", "Yaourt", "LeatherCap", "WoodenShield",
    "RunningShoes", "SharpDagger", "SmallPotion", "FeatherCloak", "IronHelmet", "ChainMail",
    "PlateArmor", "TowerShield", "SpikedShield", "HuntersBoots", "WindBoots", "EagleEye",
    "Spyglass", "SniperScope", "ApprenticeWand", "ArchmageStaff", "EnergyDrink", "TimeWatch",
    "BerserkerAxe", "GiantHammer", "AssassinBlade", "LuckyClover", "NinjaScarf", "GuardianBelt",
    "AnchorAmulet", "TrollBlood", "GreatPotion", "HealerRobe", "HealingAmulet", "SoothingStaff",
    "HerbalSatchel", "LifeweaverGloves", "SanctuaryCharm", "RegrowthBoots", "PriesthoodCirclet", "RestorativeTome",
    "VitalityPendant", "CelestialVial", "SummonerTome", "NecroSkull", "BeastWhistle", "MonkBeads",
    "DragonScale", "PhoenixFeather", "ThiefGloves", "RoyalCrown", "WarriorHelm", "CrystalBall",
    "BlessedRing", "CursedRing", "IronGauntlets", "SwiftBracers", "LongSpear", "IronSword",
    "VenomDagger", "WarBanner", "ExecutionerAxe", "ScoutBow", "HawkFeather", "RuneStone",
    "StormCloak", "SteelBracer", "KnightShield", "BulwarkBoots", "MountainHelm", "OgreHide",
    "MarathonBoots", "SprintAnklet", "ChronoRing", "FocusLens", "BattleHorn", "ScholarMonocle",
    "SharpshooterVest", "ShadowCloak", "NimbleGloves", "SpiritTotem", "CharmedFlute", "ConjurerRing",
    "HolyGrail", "MendingBandage", "RedCrossBadge", "AngelWing", "ElixirFlask", "PalmOfLife",
    "DruidStaff", "GladiatorHelm", "GuardianAmulet", "Thornmail", "LichCrown", "DragonFang",
    "TitanGauntlets", "WarlordArmor", "ArchangelCape",
};
template <> struct EnumInfo<EquipmentId> {
    static constexpr std::size_t count = equipment_id_count;
    static constexpr const std::array<std::string_view, count>& names = equipment_id_names;
};
// Ability ids run class by class; each class learns one consecutive block.
enum class AbilityId : std::uint8_t {
    // LongShot is 0. Adding an ability inside a block shifts every id after it, and adding it at
    // the end puts it outside the block of its class, so check what relies on the numbers before
    // doing either.
    LongShot, ShortShot, BeadyEyes, Blindly, RecoilShot, ScatterShot,
    GeneralCessation, IncendiaryFire, FlamingArrow, ViewAid, SuddenDexterity, SlowingArrow,
    GoodHit, CelestialHit, Jump, Vitality, Mutilation, Amplification,
    Heeling, Rage, LittleHit, Charge, PowerScream, Concentration,
    Fireball, MagicalExpert, IceSpike, EvilFog, SpiritualWithdrawal, PsychicAttack,
    Kindling, Apprentice, Weakness, LightingBolt, MagicDial, FireDust,
    Invisibility, InvisibilityOfOthers, DeathTrap, Fear, DeepFear, Haze,
    TreacherousBlow, Harassment, ZoneTrap, SurgicalTrap, Double, OrbitalAttack,
    Lift, Throw, BadThrow, Stabilization, Headbutt, CatchUp,
    Fragility, Laser, Energizer, Protocannon, Thermoblast, Ahead,
    ChemicalAttack, ViciousHit, HellDamage, Morbidity, PoisonousWish, HeartShare,
    Punishing, StealHealth, UnhealthyInversion, VorpalSpikes, Hysteria, Teleport,
    Calamity, Sacrifice, SuddenTiredness, ManaAbuse, ManaSource, ImmunityShield,
    ManaLeak, ManaTransfert, ViciousShield, SincereCall, GeneralSlowdown, GenerousSpades,
    Tree, ManaGift, PowerfulBlow, AbominableCry, CircularBlow, StrangeHit,
    BellyBlow, DigATunnel, Intimidation, Reinforcement, ITake, Slap,
    Smelling, Fart, AbjectBurp, SeaShield, Provocation, NauticalCharm,
    Comfort, MarineAnger, Bubble, MassiveAttack, BlindAttack, Tsunami,
    Gift, StopAll, Nervousness, Diciple, DragonRobot, Unsummon,
    Mutation1, Mutation2, FastWalk, Knowledge, EtherVial, Workbench,
    ChainReaction, ProgressShot, AcidBaseReaction, Healing, CareTechnique, Endurance,
    Improve, StopTheCarnage, Emphetamine, FirstAid, MedicalProgress, Mute,
    MassHealing, MysticalCare, SmallStrike, Transposition, Deception, Poison,
    Finishing, DivineJudgment, PsychicDisorder, Prediction, PsychicalIllness, Attraction,
    AncestralCall, SpiritualRecord, SpiritualMove, Greed, SpeedFailure, Corruption,
    HammerTime, RollingShovel, SpeedUp, MetalSpirit, OneMore, RealBullet,
    PickPocket, WarChest, MytrilArmor, EtherealMovement, GiveEther, PhaseOut,
    Possession, DeathBreath, ThroughBody, NoEffect, ColdBreath, Hypnosis,
    SolidBody, DarkFear, WordFromBeyound, ApprenticeBlast, DialPowerUp, DialPowerDown,
    DicipleTransform, DragonRobotBite, WorkbenchAttraction, SincereGift, GreedGold,
};
// The last id is GreedGold, 178. The uint8_t base has room for 256 values, so it must be widened
// before the set grows past that.
inline constexpr std::size_t ability_id_count = 179;
// from_name compares these strings character for character, so changing a spelling here, Diciple
// for instance, makes text that holds the former spelling fail the lookup.
inline constexpr std::array<std::string_view, ability_id_count> ability_id_names = {
    "LongShot", "ShortShot", "BeadyEyes", "Blindly", "RecoilShot", "ScatterShot",
    "GeneralCessation", "IncendiaryFire", "FlamingArrow", "ViewAid", "SuddenDexterity", "SlowingArrow",
    "GoodHit", "CelestialHit", "Jump", "Vitality", "Mutilation", "Amplification",
    "Heeling", "Rage", "LittleHit", "Charge", "PowerScream", "Concentration",
    "Fireball", "MagicalExpert", "IceSpike", "EvilFog", "SpiritualWithdrawal", "PsychicAttack",
    "Kindling", "Apprentice", "Weakness", "LightingBolt", "MagicDial", "FireDust",
    "Invisibility", "InvisibilityOfOthers", "DeathTrap", "Fear", "DeepFear", "Haze",
    "TreacherousBlow", "Harassment", "ZoneTrap", "SurgicalTrap", "Double", "OrbitalAttack",
    "Lift", "Throw", "BadThrow", "Stabilization", "Headbutt", "CatchUp",
    "Fragility", "Laser", "Energizer", "Protocannon", "Thermoblast", "Ahead",
    "ChemicalAttack", "ViciousHit", "HellDamage", "Morbidity", "PoisonousWish", "HeartShare",
    "Punishing", "StealHealth", "UnhealthyInversion", "VorpalSpikes", "Hysteria", "Teleport",
    "Calamity", "Sacrifice", "SuddenTiredness", "ManaAbuse", "ManaSource", "ImmunityShield",
    "ManaLeak", "ManaTransfert", "ViciousShield", "SincereCall", "GeneralSlowdown", "GenerousSpades",
    "Tree", "ManaGift", "PowerfulBlow", "AbominableCry", "CircularBlow", "StrangeHit",
    "BellyBlow", "DigATunnel", "Intimidation", "Reinforcement", "ITake", "Slap",
    "Smelling", "Fart", "AbjectBurp", "SeaShield", "Provocation", "NauticalCharm",
    "Comfort", "MarineAnger", "Bubble", "MassiveAttack", "BlindAttack", "Tsunami",
    "Gift", "StopAll", "Nervousness", "Diciple", "DragonRobot", "Unsummon",
    "Mutation1", "Mutation2", "FastWalk", "Knowledge", "EtherVial", "Workbench",
    "ChainReaction", "ProgressShot", "AcidBaseReaction", "Healing", "CareTechnique", "Endurance",
    "Improve", "StopTheCarnage", "Emphetamine", "FirstAid", "MedicalProgress", "Mute",
    "MassHealing", "MysticalCare", "SmallStrike", "Transposition", "Deception", "Poison",
    "Finishing", "DivineJudgment", "PsychicDisorder", "Prediction", "PsychicalIllness", "Attraction",
    "AncestralCall", "SpiritualRecord", "SpiritualMove", "Greed", "SpeedFailure", "Corruption",
    "HammerTime", "RollingShovel", "SpeedUp", "MetalSpirit", "OneMore", "RealBullet",
    "PickPocket", "WarChest", "MytrilArmor", "EtherealMovement", "GiveEther", "PhaseOut",
    "Possession", "DeathBreath", "ThroughBody", "NoEffect", "ColdBreath", "Hypnosis",
    "SolidBody", "DarkFear", "WordFromBeyound", "ApprenticeBlast", "DialPowerUp", "DialPowerDown",
    "DicipleTransform", "DragonRobotBite", "WorkbenchAttraction", "SincereGift", "GreedGold",
};
template <> struct EnumInfo<AbilityId> {
    static constexpr std::size_t count = ability_id_count;
    static constexpr const std::array<std::string_view, count>& names = ability_id_names;
};
// One characteristic change, bonus or cost: a kind with a signed amount.
struct Characteristic {
    // There is no separate empty state: a default Characteristic reads as PA with an amount of 0.
    CharacteristicKind kind = CharacteristicKind::PA;
    std::int32_t amount = 0;
    bool operator==(const Characteristic&) const = default;
};

// True once EnumInfo is specialised for E: the primary template is only declared, so asking
// another type for count fails the requirement instead of breaking the build. Only count is
// tested; a specialisation has to supply names as well.
template <class E> concept NamedEnum = requires { EnumInfo<E>::count; };

// The name of an identifier; out-of-range values (never made by our code) read "?".
template <NamedEnum E> constexpr std::string_view name(E value) {
    // A cast can put any uint8_t value in one of these enums, such as 200 in a HeroClass, so the
    // index is checked before the table is read.
    const auto index = static_cast<std::size_t>(value);
    // The result views a string literal and stays valid for the whole run. A question mark is in
    // none of the tables here, so from_name does not turn it back into a value.
    return index < EnumInfo<E>::count ? EnumInfo<E>::names[index] : std::string_view{"?"};
}

// Exact, case-sensitive lookup of an identifier by its name.
template <NamedEnum E> constexpr std::optional<E> from_name(std::string_view text) {
    // A linear search, up to 179 comparisons for AbilityId. E cannot be deduced from the text, so
    // the caller must name it, and the choice matters: Tree gives 84 as an AbilityId and 4 as an
    // InvocationKind.
    for (std::size_t i = 0; i < EnumInfo<E>::count; ++i) {
        // The loop index is itself the value, by the ordering rule, so no separate mapping is
        // stored. If a name stood twice, the lower value would win.
        if (EnumInfo<E>::names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

// The identifier with the given numeric value, if there is one.
template <NamedEnum E> constexpr std::optional<E> from_index(std::size_t index) {
    // The test comes before the cast because a cast to a one-byte enum would wrap: 256 would
    // become 0 and pass as Warrior. A negative number converted to size_t is huge and is rejected
    // as well.
    if (index < EnumInfo<E>::count) return static_cast<E>(index);
    return std::nullopt;
}

// Unlike name, this does no range check; use the result as a table index only for a value that is
// a declared enumerator or came from from_name or from_index.
template <NamedEnum E> constexpr std::size_t index_of(E value) { return static_cast<std::size_t>(value); }

}  // namespace model
