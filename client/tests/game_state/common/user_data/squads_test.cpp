/*
 * Covers the squads a new player starts with, their stored text, and the check that decides
 * whether the selected squad can be played. Decoding looks at the form alone: a selected index
 * past the end of the list is accepted there, and it is the play check that answers it with a
 * notice. The play check takes the whole list and an index, and returns nothing when the squad may
 * play.
 */
#include "game_state/common/squad_playable.hpp"
#include "game_state/common/user_data/squads_resource.hpp"

#include "rules/costs.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmorin::game_state::common {
namespace {

TEST(Squads, DefaultSquads) {
    SquadsResource squads;
    ASSERT_EQ(squads.squads.size(), 2u);
    const auto& every_class = squads.squads[0].squad;
    ASSERT_EQ(every_class.size(), 14u);
    std::set<model::HeroClass> classes;
    for (std::size_t i = 0; i < every_class.size(); ++i) {
        classes.insert(every_class[i].class_);
        EXPECT_EQ(every_class[i].name, std::to_string(i + 1));
        EXPECT_FALSE(every_class[i].invocation);
    }
    // Fourteen heroes and fourteen distinct classes together mean that no class appears twice.
    EXPECT_EQ(classes.size(), 14u);
    EXPECT_EQ(every_class[1].abilities.size(), 5u);
    EXPECT_TRUE(every_class[2].equipments.empty());
    ASSERT_EQ(squads.squads[1].squad.size(), 2u);
    EXPECT_EQ(squads.squads[1].squad[0].class_, model::HeroClass::Bowman);
    EXPECT_EQ(squads.squads[1].squad[1].class_, model::HeroClass::Warrior);
    EXPECT_FALSE(squads.is_loaded);
}

TEST(Squads, WritesTheCompactFormAndReadsItBack) {
    SquadsResource squads;
    squads.squads = {{"Alpha", {model::Hero{model::HeroClass::Bowman, {}, {}, "Robin", std::nullopt}}}};
    // The three positions differ from each other, so two fields swapped by the encoder would
    // change the text.
    squads.selected = 4;
    squads.edited = 1;
    squads.hero_edited = 2;
    squads.is_loaded = true;
    std::string text = encode_squads(squads);
    EXPECT_TRUE(text.starts_with(R"({"squads":[{"name":"Alpha","squad":[{"class":"Bowman")")) << text;
    EXPECT_TRUE(text.ends_with(R"(]}],"selected":4,"edited":1,"hero_edited":2,"is_loaded":true})")) << text;
    // Works as a check for compact output because none of the names used here contains a space.
    EXPECT_EQ(text.find(' '), std::string::npos);

    auto read = decode_squads_file(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->squads, squads.squads);
    EXPECT_EQ(read->selected, 4u);

    // The array form gives the fields by position. Its selected index of 7 is kept although the
    // list is empty.
    auto array = decode_squads_file(R"([[],7,0,0,false])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_TRUE(array->squads.empty());
    EXPECT_EQ(array->selected, 7u);
}

TEST(Squads, RefusesWhatIsNotTheForm) {
    struct Case {
        std::string_view text;
        std::string_view error_part;
    };
    // Unlike the settings, a squads file has no defaults to fall back on: one absent field or a
    // short array refuses the whole text. Class names are case-sensitive, and selected cannot be
    // negative.
    const Case cases[] = {
        {R"({"squads":[],"selected":0,"edited":0,"is_loaded":true})", "hero_edited"},
        {R"({"squads":[],"selected":-1,"edited":0,"hero_edited":0,"is_loaded":true})", ""},
        {R"({"squads":[],"selected":0,"edited":0,"hero_edited":0,"is_loaded":"yes"})", ""},
        {R"({"squads":[],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true} 1)", ""},
        {R"({"squads":[{"name":"A","squad":[{"class":"warrior","equipments":[],"abilities":[],"name":"x",)"
         R"("invocation":null}]}],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true})",
         "warrior"},
        {R"([[],0,0])", "struct SquadsResource with 5 elements"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto read = decode_squads_file(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.error().find(c.error_part), std::string::npos) << c.text << ": " << read.error();
    }
}

// Wraps one squad in a list, as the play check expects, so index 0 is the squad under test and any
// other index is past the end.
std::vector<model::Squad> squad_of_plain_heroes(std::size_t count) {
    model::Squad squad{"Plain", {}};
    for (std::size_t i = 0; i < count; ++i) squad.squad.push_back(model::Hero{});
    return {squad};
}

TEST(Squads, PlayableCheck) {
    // Without an exact multiple the division would round down, and at_limit heroes would cost less
    // than the limit instead of meeting it.
    static_assert(rules::squad_cost_limit % rules::hero_base_cost == 0);
    const std::size_t at_limit = rules::squad_cost_limit / rules::hero_base_cost;
    ASSERT_EQ(rules::squad_cost(squad_of_plain_heroes(at_limit)[0].squad), rules::squad_cost_limit);

    EXPECT_EQ(squad_play_notice({}, 0)->text, "Create a team with at least one hero to play");
    EXPECT_EQ(squad_play_notice(squad_of_plain_heroes(1), 1)->text, "Create a team with at least one hero to play");
    // The largest index is one a stored file can hold. Adding 1 to it wraps around to 0, so a
    // bounds check written as index + 1 <= size would let it through.
    EXPECT_EQ(squad_play_notice(squad_of_plain_heroes(1), UINT64_MAX)->kind, 0);
    EXPECT_EQ(squad_play_notice(squad_of_plain_heroes(0), 0)->text, "Your team has no hero: add at least one to play");
    // A cost equal to the limit is still playable; one more plain hero is what tips it over.
    EXPECT_FALSE(squad_play_notice(squad_of_plain_heroes(at_limit), 0));

    auto too_expensive = squad_play_notice(squad_of_plain_heroes(at_limit + 1), 0);
    ASSERT_TRUE(too_expensive);
    // The cost is built from the rule constants, but 10000 is typed out, so a change to the limit
    // needs this text changed as well.
    EXPECT_EQ(too_expensive->text, "Your team is too expensive: " +
                                       std::to_string(rules::squad_cost_limit + rules::hero_base_cost) + " / 10000");
    EXPECT_EQ(too_expensive->kind, cost_notice_kind);
}

}  // namespace
}  // namespace velmorin::game_state::common
