/*
 * Checks the translation tables and the functions that turn interface text into a key with a value
 * and render it in either language. The table tests pin the sizes, the uniqueness of keys and the
 * match of placeholders between English and French. The others follow the path of a text:
 * make_localized_text picks a key and cuts out the value, then render_localized_text translates,
 * substitutes and changes case. split_camel_case and uppercase_text are also tested alone.
 */
#include "game_state/common/localization/localization.hpp"

#include "game_state/common/localization/translation_tables.hpp"

#include "model/identifiers.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmorin::game_state::common {
namespace {

// Counts entries, not hits: an entry that contains the text twice adds one.
std::size_t count_with(std::span<const TranslationEntry> entries, std::string_view text) {
    std::size_t count = 0;
    for (const TranslationEntry& entry : entries) count += entry.english.find(text) != std::string_view::npos;
    return count;
}

// Counts hits that do not overlap, as each search resumes behind the last hit. The part must not
// be empty, or the position would never move forward.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The totals are exact, so adding or removing a table entry means updating the numbers here.
TEST(TranslationTables, CountsKeysAndPlaceholders) {
    EXPECT_EQ(interface_table_entries().size(), 431u);
    EXPECT_EQ(effect_table_entries().size(), 107u);
    EXPECT_EQ(count_with(interface_table_entries(), "{value}"), 32u);
    // The missing closing brace is deliberate: "{value" matches entries with "{value}" as well as
    // those with "{value2}".
    EXPECT_EQ(count_with(effect_table_entries(), "{value"), 45u);
    EXPECT_EQ(count_with(effect_table_entries(), "{value2}"), 4u);
    EXPECT_EQ(english_display_table_size(), 208u);
}

TEST(TranslationTables, KeysAreUniqueAndEveryFrenchTextKeepsThePlaceholders) {
    for (auto entries : {interface_table_entries(), effect_table_entries()}) {
        // A new set for each table, so a key may appear in both tables but only once in either.
        std::set<std::string_view> keys;
        for (const TranslationEntry& entry : entries) {
            EXPECT_TRUE(keys.insert(entry.english).second) << "duplicate key: " << entry.english;
            EXPECT_FALSE(entry.french.empty()) << entry.english;
            // Line breaks are compared like placeholders, so a French text keeps the same number
            // of lines. "{value}" does not match inside "{value2}", so the two are counted apart.
            for (std::string_view placeholder : {"{value}", "{value2}", "\n"}) {
                EXPECT_EQ(occurrences(entry.english, placeholder), occurrences(entry.french, placeholder))
                    << entry.english << " -> " << entry.french;
            }
        }
    }
}

TEST(TranslationTables, EveryIdentifierNameIsAnInterfaceKey) {
    std::size_t names = 0;
    // Takes any list of names, since the three lists can have different types, and counts what it
    // visits.
    auto check = [&names](const auto& list) {
        for (std::string_view name : list) {
            ++names;
            EXPECT_TRUE(french_interface_text(name)) << name;
        }
    };
    check(model::hero_class_names);
    check(model::ability_id_names);
    check(model::equipment_id_names);
    // Without this sum, a list that became empty would pass the loop unnoticed.
    EXPECT_EQ(names, 14u + 179u + 99u);
}

TEST(Localization, SplitCamelCase) {
    // A capital starts a new word after a lowercase letter or digit, or when a lowercase letter
    // follows it: "ABCdef" splits before C, giving "AB Cdef". Digits stay with the word before
    // them, and a space already present is not doubled. The accented names show that letters are
    // recognised beyond single bytes.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"MagicDial", "Magic Dial"},
        {"GeneralCessation", "General Cessation"},
        {"TEAM COST", "TEAM COST"},
        {"ABCdef", "AB Cdef"},
        {"ITake", "I Take"},
        {"Mutation1", "Mutation1"},
        {"Level2Boss", "Level2 Boss"},
        {"ÉlanÉtoile", "Élan Étoile"},
        {"", ""},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(split_camel_case(text), expected) << text;
}

TEST(Localization, UppercaseUsesFullCaseMapping) {
    EXPECT_EQ(uppercase_text("équipe"), "ÉQUIPE");
    // One letter becomes two here, so a mapping that replaces each letter by exactly one other
    // would fail.
    EXPECT_EQ(uppercase_text("straße"), "STRASSE");
    EXPECT_EQ(uppercase_text("cœur"), "CŒUR");
}

TEST(Localization, MakeLocalizedTextRecognisesTemplates) {
    struct Case {
        std::string text;
        LocalizedText expected;
    };
    // "Health: " has 8 literal characters against 7 in " Health", so the first template wins. For
    // "Squad 2 Dodge" both sides have 6, and "{" sorts after "S". A text that is itself a key,
    // such as "Hero {value}", is taken whole with no value.
    const Case cases[] = {
        {"Hero 3", {.key = "Hero {value}", .value = "3"}},
        {"Ability: LongShot", {.key = "Ability: {value}", .value = "LongShot", .translate_value = true}},
        {"Class: Warrior", {.key = "Class: {value}", .value = "Warrior", .translate_value = true}},
        {"Your team is too expensive: 10350 / 10000",
         {.key = "Your team is too expensive: {value}", .value = "10350 / 10000"}},
        {"Play with ", {.key = "Play with {value}", .value = ""}},
        // Both templates match; the one with more literal characters wins.
        {"Health: 5 Health", {.key = "Health: {value}", .value = "5 Health"}},
        // Equal literal counts: the key that sorts last wins.
        {"Squad 2 Dodge", {.key = "{value} Dodge", .value = "Squad 2"}},
        {"Play", {.key = "Play"}},
        {"Hero {value}", {.key = "Hero {value}"}},
        {"Something else", {.key = "Something else"}},
    };
    for (const Case& c : cases) {
        auto [shown, localized] = make_localized_text(c.text);
        // The shown text is the input as it stands; names such as "LongShot" are split only when
        // rendered.
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(localized, c.expected) << c.text << " gave key " << localized.key;
    }
}

TEST(Localization, RenderInBothLanguages) {
    struct Case {
        LocalizedText text;
        std::string english;
        std::string french;
    };
    // Designated initialisers must follow the member order of LocalizedText, so reordering its
    // members breaks these cases. The "{value}Zz" case guards against substituting again inside an
    // inserted value. The effect case shows that its value is ignored in both languages and that
    // upper-casing applies to the English text only.
    const Case cases[] = {
        {{.key = "Hero {value}", .value = "3"}, "Hero 3", "Héros 3"},
        {{.key = "Ability: {value}", .value = "LongShot", .translate_value = true},
         "Ability: Long Shot",
         "Compétence : Tir lointain"},
        {{.key = "NauticalCharm"}, "Nautical Charm", "Charme nautique"},
        {{.key = "TEAM COST"}, "TEAM COST", "COÛT DE L'ÉQUIPE"},
        {{.key = "Not in any table"}, "Not in any table", "Not in any table"},
        // A value without translation goes in as it is, and is put in only once.
        {{.key = "Class: {value}", .value = "{value}Zz", .translate_value = true},
         "Class: {value}Zz",
         "Classe : {value}Zz"},
        // Upper-casing comes after translation and substitution; the prefix keeps its case.
        {{.key = "Squad {value}", .prefix = "- ", .value = "été", .uppercase = true},
         "- SQUAD ÉTÉ",
         "- ÉQUIPE ÉTÉ"},
        {{.key = "{value}\n\nActive effects", .value = "Bob"}, "Bob\n\nActive effects", "Bob\n\nEffets actifs"},
        // Effect descriptions go through the effect translation in French only.
        {{.key = "Do 5 damage for 2 turns.", .value = "ignored", .uppercase = true, .effect = true},
         "DO 5 DAMAGE FOR 2 TURNS.",
         "Inflige 5 dégâts pendant 2 tours."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_localized_text(c.text, Language::English), c.english) << c.text.key;
        EXPECT_EQ(render_localized_text(c.text, Language::French), c.french) << c.text.key;
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
