// Hero, squad, board position and player records: both read forms, the written
// form, the refusals and the text form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/debug_text.hpp"
#include "model/model_json.hpp"

namespace model {
namespace {

// Leaves invocation unset, so both text forms have to show an absent value. It returns a fresh
// hero each time, so a test can change its copy freely.
Hero archer() {
    Hero hero;
    hero.class_ = HeroClass::Bowman;
    hero.equipments = {EquipmentId::LongBow};
    hero.abilities = {AbilityId::LongShot, AbilityId::ShortShot};
    hero.name = "Archer";
    return hero;
}

TEST(HeroJson, WrittenFormAndTextForm) {
    Hero hero = archer();
    // The whole text is compared, so key order and the lack of spaces are part of the written
    // form. An unset invocation is written as null, not left out.
    EXPECT_EQ(json::encode_text(hero),
              R"({"class":"Bowman","equipments":["LongBow"],"abilities":["LongShot","ShortShot"],"name":"Archer","invocation":null})");
    // The text form prints identifiers bare and quotes only the name. An optional value reads None
    // or Some(...), where JSON has null or the plain string.
    EXPECT_EQ(debug_text(hero), R"(Hero { class: Bowman, equipments: [LongBow], abilities: [LongShot, ShortShot], name: "Archer", invocation: None })");
    hero.invocation = InvocationKind::Apprentice;
    EXPECT_TRUE(json::encode_text(hero).ends_with(R"(,"invocation":"Apprentice"})"));
    EXPECT_TRUE(debug_text(hero).ends_with("invocation: Some(Apprentice) }"));
    EXPECT_EQ(json::encode_text(std::vector<Hero>{}), "[]");
}

TEST(HeroJson, ReadForms) {
    Hero plain;
    plain.class_ = HeroClass::Bowman;
    plain.name = "x";
    Hero tree = plain;
    tree.invocation = InvocationKind::Tree;
    Hero wizard = plain;
    wizard.class_ = HeroClass::Wizard;
    Hero unnamed = plain;
    unnamed.name = "";
    // An object may list its keys in any order, while an array is read by position. Either form
    // may leave out the invocation or give null, and both mean none. An unknown key such as
    // `level` is skipped along with its nested value. An identifier may be a string or an object
    // with the identifier as key and null as value, so "Tree" and {"Tree":null} read alike.
    const std::vector<std::pair<std::string, Hero>> cases = {
        {R"({"class":"Bowman","equipments":[],"abilities":[],"name":""})", unnamed},
        {R"(["Bowman",[],[],"x"])", plain},
        {R"(["Bowman",[],[],"x","Tree"])", tree},
        {R"(["Bowman",[],[],"x",null])", plain},
        {R"({"name":"x","invocation":null,"abilities":[],"equipments":[],"class":"Wizard"})", wizard},
        {R"({"class":"Bowman","level":{"a":[1,2]},"equipments":[],"abilities":[],"name":"x"})", plain},
        {R"({"class":"Bowman","equipments":[],"abilities":[],"name":"x","invocation":"Tree"})", tree},
        {R"({"class":"Bowman","equipments":[],"abilities":[],"name":"x","invocation":{"Tree":null}})", tree},
        {R"({"class":{"Bowman":null},"equipments":[],"abilities":[],"name":"x"})", plain},
    };
    for (const auto& [text, expected] : cases) {
        const auto read = json::decode_text<Hero>(text);
        // ASSERT leaves the test at the first text that fails to read, because the next line takes
        // the value and needs a successful read.
        ASSERT_TRUE(read.ok()) << text << ": " << read.error().text();
        EXPECT_EQ(read.value(), expected) << text;
    }
    // written back, a hero without summon kind carries an explicit null
    EXPECT_TRUE(json::encode_text(unnamed).ends_with(R"("invocation":null})"));
}

TEST(HeroJson, Refusals) {
    // When several fields are missing, the message names the first in field order: the text with
    // only a name lacks three required fields and reports `class`. The length message counts all 5
    // fields, although an array of 4 is accepted because the invocation may be absent. A sixth
    // element gives "trailing characters" instead of a length message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(["Bowman",[],[]])", "invalid length 3, expected struct Hero with 5 elements"},
        {R"(["Bowman",[],[],"x",null,1])", "trailing characters"},
        {R"({"class":"Bowman","class":"Wizard","equipments":[],"abilities":[],"name":"x"})",
         "duplicate field `class`"},
        {R"({"name":"x"})", "missing field `class`"},
        {R"({"class":"Bowman","name":"x"})", "missing field `equipments`"},
        {R"({"class":"Bowman","equipments":[],"abilities":[],"name":"x","invocation":"apprentice"})",
         "unknown variant `apprentice`, expected one of `Apprentice`, `MagicDial`"},
        {R"({"class":"Bowman","equipments":"LongBow","abilities":[],"name":"x"})",
         "invalid type: string \"LongBow\", expected a sequence"},
        {R"({"class":"Bowman","equipments":[],"abilities":[],"name":12})",
         "invalid type: integer `12`, expected a string"},
        {R"("Bowman")", "invalid type: string \"Bowman\", expected struct Hero"},
        {R"({"class":"Bowman","equipments":[],"abilities":["Zap"],"name":"x"})", "unknown variant `Zap`"},
        {R"({"class":"Bowman","equipments":[3],"abilities":[],"name":"x"})", "expected value"},
    };
    for (const auto& [text, message] : cases) {
        const auto read = json::decode_text<Hero>(text);
        ASSERT_FALSE(read.ok()) << text;
        // Only the start is compared, because an unknown variant is followed by the list of
        // accepted names. The `apprentice` entry stops after two of them, so it depends on the
        // start of that list and not on its end.
        EXPECT_TRUE(read.error().message.starts_with(message)) << text << "\n  got: " << read.error().message;
    }
    // a malformed value under an unknown key is still refused
    EXPECT_FALSE(json::decode_text<Hero>(R"({"class":"Bowman","x":[1,],"equipments":[],"abilities":[],"name":"x"})").ok());
}

TEST(HeroJson, NamesWithSpecialCharactersSurvive) {
    Hero hero = archer();
    // Covers the characters that need escaping (quote, backslash, newline, tab, a control
    // character) next to accented letters, which both forms must leave as they are.
    hero.name = "say \"hi\"\\\n\t\x01 été";
    const std::string text = json::encode_text(hero);
    EXPECT_NE(text.find(R"("name":"say \"hi\"\\\n\t\u0001 été")"), std::string::npos) << text;
    const auto read = json::decode_text<Hero>(text);
    ASSERT_TRUE(read.ok()) << read.error().text();
    EXPECT_EQ(read.value(), hero);
    EXPECT_NE(debug_text(hero).find(R"(name: "say \"hi\"\\\n\t\u{1} été")"), std::string::npos) << debug_text(hero);
}

TEST(SquadJson, FormsAndRefusals) {
    const auto read = json::decode_text<Squad>(R"({"squad":[],"name":"A"})");
    ASSERT_TRUE(read.ok());
    // The extra parentheses are needed: without them the macro would split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(read.value(), (Squad{"A", {}}));
    EXPECT_EQ(json::encode_text(read.value()), R"({"name":"A","squad":[]})");
    EXPECT_EQ(json::decode_text<Squad>(R"(["A",[]])").value(), (Squad{"A", {}}));

    const auto short_array = json::decode_text<Squad>(R"(["A"])");
    ASSERT_FALSE(short_array.ok());
    EXPECT_EQ(short_array.error().message, "invalid length 1, expected struct Squad with 2 elements");

    // Forms may be mixed by level: the squad is an object while its hero is an array of four
    // elements. The missing fifth element shows up as invocation None in the text form below.
    const auto squads = json::decode_text<std::vector<Squad>>(
        R"([{"name":"Team","squad":[["Ghost",["Yaourt"],["Possession"],"Boo"]]}])");
    ASSERT_TRUE(squads.ok()) << squads.error().text();
    ASSERT_EQ(squads.value().size(), 1u);
    EXPECT_EQ(squads.value()[0].squad.at(0).abilities, std::vector<AbilityId>{AbilityId::Possession});
    EXPECT_EQ(debug_text(squads.value()[0]),
              R"(Squad { name: "Team", squad: [Hero { class: Ghost, equipments: [Yaourt], abilities: [Possession], name: "Boo", invocation: None }] })");

    // A single squad is not wrapped into a list of one; the reader insists on an array.
    const auto not_a_list = json::decode_text<std::vector<Squad>>(R"({"name":"A","squad":[]})");
    ASSERT_FALSE(not_a_list.ok());
    EXPECT_EQ(not_a_list.error().message, "invalid type: map, expected a sequence");
}

TEST(BoardPositionJson, FormsAndRefusals) {
    for (const char* text : {R"({"i":3,"j":4})", R"({"j":4,"i":3})", R"([3,4])", R"({"i":3,"k":0,"j":4})"}) {
        const auto read = json::decode_text<BoardPosition>(text);
        ASSERT_TRUE(read.ok()) << text;
        EXPECT_EQ(read.value(), (BoardPosition{3, 4}));
    }
    EXPECT_EQ(json::encode_text(BoardPosition{3, 4}), R"({"i":3,"j":4})");
    EXPECT_EQ(debug_text(BoardPosition{3, 4}), "BoardPosition { i: 3, j: 4 }");
    // 18446744073709551615 is 2^64 - 1, the largest u64. Reading it through a double would round
    // it to 2^64, so the exact comparison shows that integers keep all their digits. The next
    // number up is among the refusals below.
    const auto largest = json::decode_text<BoardPosition>(R"({"i":18446744073709551615,"j":0})");
    ASSERT_TRUE(largest.ok());
    EXPECT_EQ(largest.value().i, 18446744073709551615u);

    // An integer outside the range is an "invalid value", while a number or string of the wrong
    // kind is an "invalid type". So -1 and 2^64 fall in the first group, and 1.0 in the second
    // even though it is whole. Messages are compared in full here.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {R"([3])", "invalid length 1, expected struct BoardPosition with 2 elements"},
        {R"({"i":3})", "missing field `j`"},
        {R"({"i":-1,"j":0})", "invalid value: integer `-1`, expected u64"},
        {R"({"i":1.0,"j":0})", "invalid type: floating point `1.0`, expected u64"},
        {R"({"i":"1","j":0})", "invalid type: string \"1\", expected u64"},
        {R"({"i":18446744073709551616,"j":0})", "invalid value: integer `18446744073709551616`, expected u64"},
        {R"([1,2,3])", "trailing characters"},
        {R"(7)", "invalid type: integer `7`, expected struct BoardPosition"},
    };
    for (const auto& [text, message] : refusals) {
        const auto read = json::decode_text<BoardPosition>(text);
        ASSERT_FALSE(read.ok()) << text;
        EXPECT_EQ(read.error().message, message) << text;
    }
}

TEST(PlayerJson, FormsAndRefusals) {
    // Filled by position, so the initializer depends on the field order id, name, squad, gold,
    // order, current_gold_increment, the same order the array form uses.
    const Player expected{"p1", "A", {}, 0, 0, 0};
    for (const char* text :
         {R"({"id":"p1","name":"A","squad":[],"gold":0,"order":0,"current_gold_increment":0})",
          R"(["p1","A",[],0,0,0])",
          R"({"current_gold_increment":0,"order":0,"gold":0,"squad":[],"name":"A","id":"p1","rank":5})"}) {
        const auto read = json::decode_text<Player>(text);
        ASSERT_TRUE(read.ok()) << text << ": " << read.error().text();
        EXPECT_EQ(read.value(), expected);
    }
    EXPECT_EQ(json::encode_text(expected),
              R"({"id":"p1","name":"A","squad":[],"gold":0,"order":0,"current_gold_increment":0})");
    EXPECT_EQ(debug_text(expected),
              R"(Player { id: "p1", name: "A", squad: [], gold: 0, order: 0, current_gold_increment: 0 })");

    // Player has no optional last field as Hero does, so an array one element short is refused,
    // and a missing `gold` is an error, not 0. 4294967296 is 2^32, one more than a u32 can hold.
    const std::vector<std::pair<std::string, std::string>> refusals = {
        {R"({"id":"p1","name":"A","squad":[],"order":0,"current_gold_increment":0})", "missing field `gold`"},
        {R"({"id":"p1","id":"p2","name":"A","squad":[],"gold":0,"order":0,"current_gold_increment":0})",
         "duplicate field `id`"},
        {R"(["p1","A",[],0,0])", "invalid length 5, expected struct Player with 6 elements"},
        {R"(["p1","A",[],0,0,0,0])", "trailing characters"},
        {R"("p1")", "invalid type: string \"p1\", expected struct Player"},
        {R"(["p1","A",[],4294967296,0,0])", "invalid value: integer `4294967296`, expected u32"},
    };
    for (const auto& [text, message] : refusals) {
        const auto read = json::decode_text<Player>(text);
        ASSERT_FALSE(read.ok()) << text;
        EXPECT_EQ(read.error().message, message) << text;
    }
}

}  // namespace
}  // namespace model
