// Identifier names and values, written out here by hand so that a slip in the
// model's own tables shows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/debug_text.hpp"
#include "model/model_json.hpp"

namespace model {
namespace {

// Splits on runs of whitespace, so the lists below may be broken into several literals. The
// compiler joins those literals without adding anything, so a piece that is followed by another
// must end in a space. Without it, `SmallPotion ` and `FeatherCloak` would become one word and the
// list would come out one name short.
std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Order carries the meaning here: a name's place in the list, counted from 0, is the enumerator
// value it is checked against. `Warrior` must be 0 and `Ghost` 13.
const char* const hero_classes =
    "Warrior Bowman Wizard Thief Robot Necromancer Druid Troll Mermaid Scientist Doctor Medium Dwarf Ghost";
// Shares names such as `Apprentice` and `Tree` with the ability list. The two lists belong to
// separate enumerations, so the same word has a different position in each: `Apprentice` is 0 here
// and 31 among the abilities.
const char* const invocation_kinds = "Apprentice MagicDial Double Sincere Tree Diciple DragonRobot Workbench Greed";
// Holds 99 names, from `SuperSword` at 0 to `ArchangelCape` at 98. A name inserted in the middle
// moves each later one up by one.
const char* const equipment_ids =
    "SuperSword MagicHat LongBow Yaourt LeatherCap WoodenShield RunningShoes SharpDagger SmallPotion "
    "FeatherCloak IronHelmet ChainMail PlateArmor TowerShield SpikedShield HuntersBoots WindBoots EagleEye "
    "Spyglass SniperScope ApprenticeWand ArchmageStaff EnergyDrink TimeWatch BerserkerAxe GiantHammer "
    "AssassinBlade LuckyClover NinjaScarf GuardianBelt AnchorAmulet TrollBlood GreatPotion HealerRobe "
    "HealingAmulet SoothingStaff HerbalSatchel LifeweaverGloves SanctuaryCharm RegrowthBoots PriesthoodCirclet "
    "RestorativeTome VitalityPendant CelestialVial SummonerTome NecroSkull BeastWhistle MonkBeads DragonScale "
    "PhoenixFeather ThiefGloves RoyalCrown WarriorHelm CrystalBall BlessedRing CursedRing IronGauntlets "
    "SwiftBracers LongSpear IronSword VenomDagger WarBanner ExecutionerAxe ScoutBow HawkFeather RuneStone "
    "StormCloak SteelBracer KnightShield BulwarkBoots MountainHelm OgreHide MarathonBoots SprintAnklet "
    "ChronoRing FocusLens BattleHorn ScholarMonocle SharpshooterVest ShadowCloak NimbleGloves SpiritTotem "
    "CharmedFlute ConjurerRing HolyGrail MendingBandage RedCrossBadge AngelWing ElixirFlask PalmOfLife "
    "DruidStaff GladiatorHelm GuardianAmulet Thornmail LichCrown DragonFang TitanGauntlets WarlordArmor "
    "ArchangelCape";
// The spelling is compared letter for letter with what the model reads and writes, so a word
// changed here alone makes its lookup fail. Near twins are separate entries: `Heeling` is 18 and
// `Healing` is 123.
const char* const ability_ids =
    "LongShot ShortShot BeadyEyes Blindly RecoilShot ScatterShot GeneralCessation IncendiaryFire FlamingArrow "
    "ViewAid SuddenDexterity SlowingArrow GoodHit CelestialHit Jump Vitality Mutilation Amplification Heeling "
    "Rage LittleHit Charge PowerScream Concentration Fireball MagicalExpert IceSpike EvilFog "
    "SpiritualWithdrawal PsychicAttack Kindling Apprentice Weakness LightingBolt MagicDial FireDust "
    "Invisibility InvisibilityOfOthers DeathTrap Fear DeepFear Haze TreacherousBlow Harassment ZoneTrap "
    "SurgicalTrap Double OrbitalAttack Lift Throw BadThrow Stabilization Headbutt CatchUp Fragility Laser "
    "Energizer Protocannon Thermoblast Ahead ChemicalAttack ViciousHit HellDamage Morbidity PoisonousWish "
    "HeartShare Punishing StealHealth UnhealthyInversion VorpalSpikes Hysteria Teleport Calamity Sacrifice "
    "SuddenTiredness ManaAbuse ManaSource ImmunityShield ManaLeak ManaTransfert ViciousShield SincereCall "
    "GeneralSlowdown GenerousSpades Tree ManaGift PowerfulBlow AbominableCry CircularBlow StrangeHit BellyBlow "
    "DigATunnel Intimidation Reinforcement ITake Slap Smelling Fart AbjectBurp SeaShield Provocation "
    "NauticalCharm Comfort MarineAnger Bubble MassiveAttack BlindAttack Tsunami Gift StopAll Nervousness "
    "Diciple DragonRobot Unsummon Mutation1 Mutation2 FastWalk Knowledge EtherVial Workbench ChainReaction "
    "ProgressShot AcidBaseReaction Healing CareTechnique Endurance Improve StopTheCarnage Emphetamine FirstAid "
    "MedicalProgress Mute MassHealing MysticalCare SmallStrike Transposition Deception Poison Finishing "
    "DivineJudgment PsychicDisorder Prediction PsychicalIllness Attraction AncestralCall SpiritualRecord "
    "SpiritualMove Greed SpeedFailure Corruption HammerTime RollingShovel SpeedUp MetalSpirit OneMore "
    "RealBullet PickPocket WarChest MytrilArmor EtherealMovement GiveEther PhaseOut Possession DeathBreath "
    "ThroughBody NoEffect ColdBreath Hypnosis SolidBody DarkFear WordFromBeyound ApprenticeBlast DialPowerUp "
    "DialPowerDown DicipleTransform DragonRobotBite WorkbenchAttraction SincereGift GreedGold";

// Every name reads as its position, in both accepted forms, and writes back as itself.
template <class E> void check_identifier(const char* names, std::size_t count) {
    const auto expected = words(names);
    // Checks the handwritten list against the handwritten count first, so a lost or joined name
    // shows as a wrong length instead of a long run of shifted positions. It also keeps
    // `expected[i]` within bounds in the loop.
    ASSERT_EQ(expected.size(), count);
    // The loop visits just the names listed here, so a name added to the model alone would go
    // unseen without this comparison.
    ASSERT_EQ(EnumInfo<E>::count, count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string bare = "\"" + expected[i] + "\"";
        const auto read = json::decode_text<E>(bare);
        // A failed ASSERT leaves this helper but not the test that called it, so the remaining
        // enumerations are still checked. It also keeps `value()` from being called on a failed
        // read.
        ASSERT_TRUE(read.ok()) << bare << ": " << read.error().text();
        // Comparing the number catches two names swapped in the model, where both would still be
        // read without error.
        EXPECT_EQ(static_cast<std::size_t>(read.value()), i) << bare;
        // The second accepted form is an object whose single key is the name and whose value is
        // null, for example `{"Warrior": null}`. Writing uses the quoted form, as the check on
        // `encode_text` below shows.
        const auto object = json::decode_text<E>("{\"" + expected[i] + "\": null}");
        ASSERT_TRUE(object.ok()) << expected[i];
        EXPECT_EQ(object.value(), read.value());
        EXPECT_EQ(json::encode_text(read.value()), bare);
        EXPECT_EQ(debug_text(read.value()), expected[i]);
    }
}

// Adding an identifier means changing the model, the list above and the count here together; the
// count is kept apart from the list so that each can expose a slip in the other.
TEST(IdentifierJson, EveryNameReadsAsItsPosition) {
    check_identifier<HeroClass>(hero_classes, 14);
    check_identifier<InvocationKind>(invocation_kinds, 9);
    check_identifier<EquipmentId>(equipment_ids, 99);
    check_identifier<AbilityId>(ability_ids, 179);
}

// Pins single values by number. If a name were inserted at the same wrong place in both the model
// and the list, with the count raised, the position test would still pass, but the numbers after
// that place would move here.
TEST(IdentifierJson, LandmarkValues) {
    EXPECT_EQ(static_cast<int>(AbilityId::Heeling), 18);
    EXPECT_EQ(static_cast<int>(AbilityId::Healing), 123);
    EXPECT_EQ(static_cast<int>(AbilityId::StopTheCarnage), 127);
    EXPECT_EQ(static_cast<int>(AbilityId::Emphetamine), 128);
    EXPECT_EQ(static_cast<int>(AbilityId::GreedGold), 178);
    // The requested type decides which table is searched: the same text gives an `InvocationKind`
    // here and an `AbilityId` on the next line.
    EXPECT_EQ(json::decode_text<InvocationKind>(R"("Apprentice")").value(), InvocationKind::Apprentice);
    EXPECT_EQ(json::decode_text<AbilityId>(R"("Apprentice")").value(), AbilityId::Apprentice);
    EXPECT_EQ(static_cast<int>(AbilityId::Apprentice), 31);
    EXPECT_EQ(from_name<AbilityId>("GreedGold"), AbilityId::GreedGold);
    // Lookup by name respects case and reports a miss as an empty optional, not as an error.
    EXPECT_EQ(from_name<HeroClass>("ghost"), std::nullopt);
    // With 99 entries the last valid index is 98, so 99 is the first one out of range.
    EXPECT_EQ(from_index<EquipmentId>(99), std::nullopt);
    EXPECT_EQ(name(EquipmentId::ArchangelCape), "ArchangelCape");
}

TEST(IdentifierJson, Refusals) {
    // Near misses of both forms: wrong case, a trailing space, a value other than null, a second
    // key, an empty object, and other kinds of JSON. A number is refused even where it is a valid
    // position, as 13 is for `Ghost`.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("warrior")", "unknown variant `warrior`, expected one of `Warrior`, `Bowman`, "},
        {R"("Warrior ")", "unknown variant `Warrior `"},
        {R"({"Ghost": 1})", "invalid type: integer `1`, expected unit"},
        {R"({"Ghost": null, "x": 1})", "expected value"},
        {R"({})", "expected value"},
        {R"(13)", "expected value"},
        {R"(null)", "expected value"},
        {R"(["Ghost"])", "expected value"},
    };
    for (const auto& [text, message] : cases) {
        const auto read = json::decode_text<HeroClass>(text);
        ASSERT_FALSE(read.ok()) << text;
        // Matching the start is enough, which lets a case leave out the long list of names that
        // follows.
        EXPECT_TRUE(read.error().message.starts_with(message)) << text << ": " << read.error().message;
    }
    // the error lists every name, so that a server typo can be read off the log
    const auto ability = json::decode_text<AbilityId>(R"("Zap")");
    ASSERT_FALSE(ability.ok());
    EXPECT_NE(ability.error().message.find("`LongShot`, `ShortShot`"), std::string::npos);
    // Together with the check above, this looks at both ends of the list without repeating its 179
    // names.
    EXPECT_TRUE(ability.error().message.ends_with("`SincereGift`, `GreedGold`"));
}

TEST(CharacteristicJson, FormsAndRefusals) {
    const auto pm = json::decode_text<Characteristic>(R"({"PM": -2})");
    ASSERT_TRUE(pm.ok());
    EXPECT_EQ(pm.value(), (Characteristic{CharacteristicKind::PM, -2}));
    // 2147483647 is the largest value a signed 32-bit number holds; the loop below tries the next
    // one up.
    const auto invocation = json::decode_text<Characteristic>(R"({"Invocation":2147483647})");
    ASSERT_TRUE(invocation.ok());
    EXPECT_EQ(invocation.value(), (Characteristic{CharacteristicKind::Invocation, 2147483647}));
    EXPECT_EQ(debug_text(Characteristic{CharacteristicKind::Dodge, -7}), "Dodge(-7)");
    EXPECT_EQ(debug_text(Characteristic{CharacteristicKind::PA, 3}), "PA(3)");
    EXPECT_EQ(json::encode_text(Characteristic{CharacteristicKind::Health, -20}), R"({"Health":-20})");

    // One past either end of the 32-bit range, a fraction, a bare kind without a number, a key in
    // the wrong case, two kinds at once, and a number in quotes. Just the refusal is checked, not
    // its wording.
    for (const char* text : {R"({"PA": 2147483648})", R"({"PA": -2147483649})", R"({"PA": 1.5})", R"("PA")",
                             R"({"pa": 1})", R"({"PA": 1, "PM": 2})", R"({"PA": "1"})"}) {
        EXPECT_FALSE(json::decode_text<Characteristic>(text).ok()) << text;
    }
}

}  // namespace
}  // namespace model
