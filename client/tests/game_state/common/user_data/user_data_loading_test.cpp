/*
 * Checks how the squads, keyboard bindings and settings files are read at start. Some tests run
 * the loading system once in a small app and compare the resources it leaves; the others call the
 * file readers directly to see how they fail. An invalid settings file is logged and ignored,
 * while an unusable squads or bindings file ends the process, so those cases run as death tests.
 * The TempUserData comes first in each test, since the readers take no path and look in the folder
 * it provides.
 */
#include "game_state/common/user_data/user_data_loading.hpp"

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "temp_user_data.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {
namespace {

using testing::TempUserData;

// Held by value, because the app and its world are gone when load_in_an_app returns.
struct LoadedFiles {
    SquadsResource squads;
    KeyboardBindingsResource bindings;
    SettingsResource settings;
};

// The loading screen's own system, run once on resources holding what a first frame holds.
LoadedFiles load_in_an_app(const SettingsResource& settings) {
    engine::App app;
    app.init_resource<SquadsResource>();
    app.init_resource<KeyboardBindingsResource>();
    app.insert_resource(settings);
    app.add_systems(engine::Startup, engine::system<setup_loading_user_settings>());
    app.update();
    engine::World& world = app.world();
    return {world.resource<SquadsResource>(), world.resource<KeyboardBindingsResource>(),
            world.resource<SettingsResource>()};
}

TEST(UserDataLoading, FirstStartKeepsTheDefaultsAndRaisesTheFlags) {
    TempUserData data;
    engine::log::CaptureLogs logs;
    const auto [squads, bindings, settings] = load_in_an_app(SettingsResource{0.5f, 0.5f, Language::French});

    EXPECT_EQ(squads.squads, default_squads());
    EXPECT_TRUE(squads.is_loaded);
    EXPECT_EQ(bindings, (KeyboardBindingsResource{.is_loaded = true}));
    EXPECT_EQ(settings, (SettingsResource{0.5f, 0.5f, Language::French}));
    // A missing file is the normal first start, so nothing is logged; loading creates no file
    // either.
    EXPECT_TRUE(logs.records().empty());
    EXPECT_EQ(data.file_count(), 0u);
}

TEST(UserDataLoading, TakesSquadsSelectedAndTheBindingsOwnFlag) {
    TempUserData data;
    data.write("SquadResource", R"({"squads":[],"selected":3,"edited":3,"hero_edited":2,"is_loaded":false})");
    data.write("KeyboardBindings", R"(["KeyW","KeyS","KeyE","KeyA",false])");
    data.write("Settings", R"({"music_volume":5,"effects_volume":-2})");
    const auto [squads, bindings, settings] = load_in_an_app(SettingsResource{0.5f, 0.5f, Language::French});

    EXPECT_TRUE(squads.squads.empty());
    EXPECT_EQ(squads.selected, 3u);
    EXPECT_EQ(squads.edited, 0u) << "the file's edited index is not used";
    EXPECT_EQ(squads.hero_edited, 0u);
    // The file says false, yet the squads' flag ends true. The bindings below differ: their flag
    // stays as the file has it.
    EXPECT_TRUE(squads.is_loaded);
    EXPECT_EQ(bindings, (KeyboardBindingsResource{KeyCode::KeyW, KeyCode::KeyS, KeyCode::KeyE, KeyCode::KeyA, false}));
    // Volumes are clamped to the range 0 to 1: 5 becomes 1.0 and -2 becomes 0.0.
    EXPECT_EQ(settings.music_volume, 1.0f);
    EXPECT_EQ(settings.effects_volume, 0.0f);
    EXPECT_EQ(settings.language, default_settings().language) << "a missing key follows the system's language";
}

TEST(UserDataLoading, InvalidSettingsAreLoggedAndIgnored) {
    TempUserData data;
    // An unknown language, an empty file, and two JSON values one after the other: the second
    // value makes the file invalid even though each is valid alone.
    for (std::string_view content : {R"({"language":"German"})", "", R"({"music_volume":1}{"music_volume":1})"}) {
        data.write("Settings", std::string(content));
        engine::log::CaptureLogs logs;
        EXPECT_FALSE(read_settings_file()) << content;
        auto records = logs.records();
        ASSERT_EQ(records.size(), 1u) << content;
        EXPECT_EQ(records[0].level, engine::log::Level::Error);
        EXPECT_EQ(records[0].target, "velmorin::game_state::loading");
        EXPECT_TRUE(records[0].message.starts_with("Ignoring the invalid settings file: ")) << records[0].message;
        // The message must be longer than its prefix, so that a reason follows it.
        EXPECT_GT(records[0].message.size(), std::string_view("Ignoring the invalid settings file: ").size());
    }
}

// A stop, not an abort: status 1, the refusal, the file's full path, and the file as it was.
TEST(UserDataLoadingDeathTest, UnusableSquadsOrBindingsStop) {
    TempUserData data;
    const std::string folder = data.folder().string();
    // In turn: hero_edited is missing, a stray character follows the closing brace, the file is
    // empty.
    for (std::string_view squads : {
             R"({"squads":[],"selected":0,"edited":0,"is_loaded":true})",
             R"({"squads":[],"selected":0,"edited":0,"hero_edited":0,"is_loaded":true}x)",
             "",
         }) {
        data.write("SquadResource", std::string(squads));
        // The reader runs in a child process, so its exit does not end the test, and the file can
        // still be compared afterwards.
        EXPECT_EXIT(read_squads_file(), ::testing::ExitedWithCode(1),
                    "Failed deserializing user squad file as SquadsResource\\.: .+\\. File left unchanged: " +
                        folder + "/SquadResource")
            << squads;
        EXPECT_EQ(data.read("SquadResource"), squads);
    }
    // In turn: a lowercase "d" as a key name, no is_loaded, an empty file.
    for (std::string_view bindings : {
             R"({"next_character":"d","previous_character":"Left","next_ability":"D","previous_ability":"Q",)"
             R"("is_loaded":true})",
             R"({"next_character":"D","previous_character":"Left","next_ability":"D","previous_ability":"Q"})",
             "",
         }) {
        data.write("KeyboardBindings", std::string(bindings));
        EXPECT_EXIT(read_keyboard_bindings_file(), ::testing::ExitedWithCode(1),
                    "Failed deserializing keyboard bindings file as KeyboardBindingsResource\\.: .+\\. "
                    "File left unchanged: " +
                        folder + "/KeyboardBindings")
            << bindings;
        EXPECT_EQ(data.read("KeyboardBindings"), bindings);
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
