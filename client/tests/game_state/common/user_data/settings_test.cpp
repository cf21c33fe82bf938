/*
 * Covers the settings from first start to the mixer: choosing a language from the system's
 * preferred list, writing and reading the stored text, and turning the two volumes into decibels
 * per channel. Reading takes a set of defaults that fills whatever the text lacks, so a partial
 * file is still accepted. Wrong types, unknown languages, repeated fields and extra data are
 * refused with a message instead.
 */
#include "game_state/common/user_data/settings_resource.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmorin::game_state::common {
namespace {

TEST(Settings, LanguageFromTheFirstPreferredLanguage) {
    struct Case {
        std::vector<std::string> preferred;
        Language expected;
    };
    // The match is on the two letters `fr` in either case, followed by the end of the text or a
    // separator such as `-`, `_`, `.` or `@`. That is why `fra-FR` and `f` give English. Just the
    // first entry counts, so French in second place does not win, and an empty list gives English.
    const Case cases[] = {
        {{"fr-FR"}, Language::French},
        {{"FR-ca"}, Language::French},
        {{"fr"}, Language::French},
        {{"fr_BE"}, Language::French},
        {{"fr_FR.UTF-8"}, Language::French},
        {{"fr@euro"}, Language::French},
        {{"fr.UTF-8"}, Language::French},
        {{"fr-CA", "en-US"}, Language::French},
        {{"en-US", "fr-FR"}, Language::English},
        {{"en-GB"}, Language::English},
        {{"fra-FR"}, Language::English},
        {{"f"}, Language::English},
        {{""}, Language::English},
        {{"C"}, Language::English},
        {{"POSIX"}, Language::English},
        {{}, Language::English},
    };
    for (const Case& c : cases) {
        // The label guards against the row whose list is empty, where there is no first entry to
        // print.
        EXPECT_EQ(language_from_preferred(c.preferred), c.expected) << (c.preferred.empty() ? "" : c.preferred[0]);
    }
}

TEST(Settings, WritesTheCompactForm) {
    EXPECT_EQ(encode_settings({1.0f, 0.7f, Language::French}),
              R"({"music_volume":1.0,"effects_volume":0.7,"language":"French"})");
    EXPECT_EQ(encode_settings({0.4f, 0.0f, Language::English}),
              R"({"music_volume":0.4,"effects_volume":0.0,"language":"English"})");
}

TEST(Settings, ReadsObjectsAndArraysWithDefaultsAndClamping) {
    // French as the default language lets a row without a language be told apart from one that
    // stores English.
    const SettingsResource defaults{1.0f, 1.0f, Language::French};
    struct Case {
        std::string_view text;
        SettingsResource expected;
    };
    // Volumes are pulled into 0 to 1, so 5 becomes 1 and -2 becomes 0. The value 1e40 does not fit
    // a float and ends as 1. An array may stop early, and the rest comes from the defaults.
    const Case cases[] = {
        {R"({"music_volume":5,"effects_volume":-2})", {1.0f, 0.0f, Language::French}},
        {R"({"language":"English","music_volume":0.3,"effects_volume":0.6})", {0.3f, 0.6f, Language::English}},
        {R"({})", defaults},
        {R"([0.5])", {0.5f, 1.0f, Language::French}},
        {R"([0.5, 0.25, "English"])", {0.5f, 0.25f, Language::English}},
        {R"({"music_volume":1e40,"effects_volume":0.5})", {1.0f, 0.5f, Language::French}},
        {R"({"language":{"English":null}})", {1.0f, 1.0f, Language::English}},
        {R"({"extra":[1,{"a":2}],"music_volume":0.2})", {0.2f, 1.0f, Language::French}},
        {" \n{\"effects_volume\":0.1}\n\t", {1.0f, 0.1f, Language::French}},
    };
    for (const Case& c : cases) {
        auto read = decode_settings(c.text, defaults);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(read.value(), c.expected) << c.text;
    }
}

TEST(Settings, RefusesWhatIsNotTheForm) {
    const SettingsResource defaults{};
    struct Case {
        std::string_view text;
        std::string_view error_part;
    };
    const Case cases[] = {
        {R"({"language":"German"})", "German"},
        {R"({"music_volume":0.5}{"music_volume":0.5})", ""},
        {R"({"music_volume":0.5,"music_volume":0.6})", "music_volume"},
        {R"({"music_volume":"0.5"})", ""},
        {R"({"music_volume":null})", ""},
        {R"({"language":{"French":1}})", ""},
        {R"([1.0, 1.0, "French", 4])", ""},
        {R"("French")", "struct SettingsResource"},
        {R"(12)", "struct SettingsResource"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto read = decode_settings(c.text, defaults);
        ASSERT_FALSE(read) << c.text;
        EXPECT_NE(read.error().find(c.error_part), std::string::npos) << c.text << ": " << read.error();
    }
}

TEST(Settings, ChannelVolumesInDecibels) {
    struct Case {
        float music;
        float effects;
        ChannelVolumes expected;
    };
    // A volume v becomes 20 * log10(v) with a floor of -60. Effects at 0.5 give -6.0206 for the
    // first channel and 2 more, -4.0206, for the second; music at 0.1 gives -20 + 0.05 = -19.95.
    // The offset is added after the floor: effects at 0.0005 would be about -66, are raised to
    // -60, and the second channel gets -58. A volume of exactly 0 gets no offset and stays at -60
    // on its channels.
    const Case cases[] = {
        {1.0f, 1.0f, {0.0f, 2.0f, 0.05f}},
        {1.0f, 0.5f, {-6.0206f, -4.0206f, 0.05f}},
        {0.1f, 1.0f, {0.0f, 2.0f, -19.95f}},
        {1.0f, 0.0f, {-60.0f, -60.0f, 0.05f}},
        {0.0f, 0.0005f, {-60.0f, -58.0f, -60.0f}},
    };
    for (const Case& c : cases) {
        ChannelVolumes volumes = channel_volumes({c.music, c.effects, Language::English});
        EXPECT_NEAR(volumes.main_db, c.expected.main_db, 1e-3) << c.music << " " << c.effects;
        EXPECT_NEAR(volumes.walk_db, c.expected.walk_db, 1e-3) << c.music << " " << c.effects;
        EXPECT_NEAR(volumes.music_db, c.expected.music_db, 1e-3) << c.music << " " << c.effects;
    }
    // The logarithm has no usable value for negative numbers or NaN, so both must come out as
    // exactly the floor.
    EXPECT_EQ(decibels(-1.0f), -60.0f);
    EXPECT_EQ(decibels(std::nanf("")), -60.0f);
}

}  // namespace
}  // namespace velmorin::game_state::common
