#include "game_state/common/settings_plugin.hpp"
#include "game_state/common/user_data/user_data_loading.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"

#include "temp_user_data.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {

struct SaverTestText {
    std::string value;
};

template <>
struct TextAccess<SaverTestText> {
    static const std::string& get(const SaverTestText& text) { return text.value; }
    static void set(SaverTestText& text, std::string value) { text.value = std::move(value); }
};

namespace {

using testing::TempUserData;

struct TestWalk {};

void init_audio_channels(engine::App& app) {
    app.init_resource<engine::Audio>();
    app.init_resource<engine::AudioChannel<TestWalk>>();
    app.init_resource<engine::AudioChannel<MusicChannel>>();
}

enum class TestState : std::uint8_t { Home, Loading, Squads, SquadEdition, HeroEdition, KeyBoardSettingsEdition };

std::string_view to_string(TestState state) {
    switch (state) {
        case TestState::Home: return "Home";
        case TestState::Loading: return "Loading";
        case TestState::Squads: return "Squads";
        case TestState::SquadEdition: return "SquadEdition";
        case TestState::HeroEdition: return "HeroEdition";
        case TestState::KeyBoardSettingsEdition: return "KeyBoardSettingsEdition";
    }
    return "?";
}

// Saves are written on the writer's thread: wait for them before looking at the disk.
void flush_saves(engine::App& app) {
    EXPECT_TRUE(app.world().resource<UserDataWriterResource>().writer->flush().empty());
}

void go_to(engine::App& app, TestState state) {
    app.world().resource_mut<engine::NextState<TestState>>()->set(state);
    app.update();
    flush_saves(app);
}

// Every saver of the shell, the loading read, and a state machine to drive them.
struct ShellApp {
    engine::App app;

    ShellApp() {
        app.init_state(TestState::Home);
        app.init_resource<SquadsResource>();
        app.init_resource<KeyboardBindingsResource>();
        init_audio_channels(app);
        app.add_plugin(SettingsPluginFor<SaverTestText, TestWalk>{});
        add_squad_savers(app, TestState::Squads, TestState::SquadEdition, TestState::HeroEdition);
        add_keyboard_bindings_saver(app, TestState::KeyBoardSettingsEdition);
        app.add_systems(engine::OnEnter{TestState::Loading}, engine::system<setup_loading_user_settings>());
    }

    void update() {
        app.update();
        flush_saves(app);
    }
    void run_frames(int count) {
        for (int i = 0; i < count; ++i) update();
    }
};

TEST(UserDataSavers, SettingsAreWrittenOnlyAfterAModification) {
    TempUserData data;
    ShellApp shell;
    shell.run_frames(3);
    EXPECT_FALSE(data.exists("Settings")) << "creation is not a modification";

    shell.app.world().resource_mut<SettingsResource>()->language = Language::French;
    shell.app.world().resource_mut<SettingsResource>()->music_volume = 0.4f;
    shell.update();
    EXPECT_EQ(data.read("Settings"), R"({"music_volume":0.4,"effects_volume":1.0,"language":"French"})");

    std::filesystem::remove(data.folder() / "Settings");
    shell.run_frames(2);
    EXPECT_FALSE(data.exists("Settings")) << "no write without a change";
}

TEST(UserDataSavers, LoadingRewritesValidSettingsClampedAndLeavesTheRest) {
    TempUserData data;
    data.write("Settings", R"({"music_volume":5,"effects_volume":-2,"language":"English","old":1})");
    ShellApp shell;
    shell.update();
    go_to(shell.app, TestState::Loading);
    shell.update();
    EXPECT_EQ(data.read("Settings"), R"({"music_volume":1.0,"effects_volume":0.0,"language":"English"})");
    EXPECT_FALSE(data.exists("SquadResource")) << "squads are saved only on the squad screens";
    EXPECT_FALSE(data.exists("KeyboardBindings"));
    EXPECT_TRUE(shell.app.world().resource<SquadsResource>().is_loaded);
    EXPECT_TRUE(shell.app.world().resource<KeyboardBindingsResource>().is_loaded);
}

TEST(UserDataSavers, LoadingWithoutSettingsWritesNoSettings) {
    TempUserData data;
    ShellApp shell;
    shell.update();
    go_to(shell.app, TestState::Loading);
    shell.update();
    EXPECT_FALSE(data.exists("Settings"));
}

TEST(UserDataSavers, LoadingReplacesTheBindingsWithTheFileAfterRaisingTheFlag) {
    TempUserData data;
    data.write("KeyboardBindings", R"(["KeyW","KeyS","KeyE","KeyA",false])");
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    EXPECT_EQ(shell.app.world().resource<KeyboardBindingsResource>(),
              (KeyboardBindingsResource{KeyCode::KeyW, KeyCode::KeyS, KeyCode::KeyE, KeyCode::KeyA, false}));
}

TEST(UserDataSavers, EachSquadSaverWritesOnItsFirstRunThenOnlyAfterChanges) {
    TempUserData data;
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    go_to(shell.app, TestState::Home);
    EXPECT_FALSE(data.exists("SquadResource"));

    go_to(shell.app, TestState::Squads);
    ASSERT_TRUE(data.exists("SquadResource"));
    EXPECT_EQ(data.read("SquadResource"), encode_squads(shell.app.world().resource<SquadsResource>()));
    EXPECT_TRUE(data.read("SquadResource").ends_with(R"("is_loaded":true})"));

    std::filesystem::remove(data.folder() / "SquadResource");
    shell.update();
    EXPECT_FALSE(data.exists("SquadResource")) << "no change, no write";

    go_to(shell.app, TestState::SquadEdition);
    EXPECT_TRUE(data.exists("SquadResource")) << "the SquadEdition saver's first run";
    std::filesystem::remove(data.folder() / "SquadResource");
    shell.update();
    EXPECT_FALSE(data.exists("SquadResource"));

    shell.app.world().resource_mut<SquadsResource>()->selected = 1;
    shell.update();
    EXPECT_TRUE(data.read("SquadResource").ends_with(R"("selected":1,"edited":0,"hero_edited":0,"is_loaded":true})"));

    // An edit made elsewhere waits for the next squad screen.
    std::filesystem::remove(data.folder() / "SquadResource");
    go_to(shell.app, TestState::Home);
    shell.app.world().resource_mut<SquadsResource>()->selected = 0;
    shell.update();
    EXPECT_FALSE(data.exists("SquadResource"));
    go_to(shell.app, TestState::Squads);
    EXPECT_TRUE(data.exists("SquadResource"));
}

TEST(UserDataSavers, BindingsAreSavedOnlyInTheirOwnState) {
    TempUserData data;
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    go_to(shell.app, TestState::Squads);
    EXPECT_FALSE(data.exists("KeyboardBindings"));
    go_to(shell.app, TestState::KeyBoardSettingsEdition);
    EXPECT_EQ(data.read("KeyboardBindings"),
              R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
              R"("previous_ability":"KeyQ","is_loaded":true})");
}

template <class Tag>
std::vector<float> take_volumes(engine::App& app) {
    std::vector<float> volumes;
    for (const engine::AudioCommand& command : app.world().resource_mut<engine::AudioChannel<Tag>>()->commands) {
        if (command.kind == engine::AudioCommand::Kind::SetVolume) volumes.push_back(command.decibels);
    }
    app.world().resource_mut<engine::AudioChannel<Tag>>()->commands.clear();
    return volumes;
}

TEST(VolumeSystem, SetsTheChannelsOnItsFirstRunAndAfterEachChange) {
    TempUserData data;
    ShellApp shell;
    shell.app.insert_resource(SettingsResource{1.0f, 1.0f, Language::English});
    shell.update();
    EXPECT_EQ(take_volumes<engine::MainChannel>(shell.app), std::vector<float>{0.0f});
    EXPECT_EQ(take_volumes<TestWalk>(shell.app), std::vector<float>{2.0f});
    EXPECT_EQ(take_volumes<MusicChannel>(shell.app), std::vector<float>{0.05f});

    shell.update();
    EXPECT_TRUE(take_volumes<engine::MainChannel>(shell.app).empty()) << "nothing changed";

    shell.app.world().resource_mut<SettingsResource>()->effects_volume = 0.0f;
    shell.update();
    EXPECT_EQ(take_volumes<engine::MainChannel>(shell.app), std::vector<float>{-60.0f});
    EXPECT_EQ(take_volumes<TestWalk>(shell.app), std::vector<float>{-60.0f});
    EXPECT_EQ(take_volumes<MusicChannel>(shell.app), std::vector<float>{0.05f});
}

}  // namespace
}  // namespace velmorin::game_state::common
