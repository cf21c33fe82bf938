/*
 * Drives the savers through a small state machine and checks which files appear on disk, and when.
 * A ShellApp joins the writer, the savers, the loading system and the volume system; go_to and
 * update run a frame, then wait for the writer's thread, so a test can look at the disk at once.
 * To prove that a frame wrote nothing, tests delete a file and check that it stays away. The death
 * tests make the disk refuse writes in a child process, and the last test reads the volume
 * commands queued on the audio channels.
 */
#include "game_state/common/settings_plugin.hpp"
#include "game_state/common/user_data/user_data_loading.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"

#include "temp_user_data.hpp"
#include "util/stop.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace velmorin::game_state::common {

// The smallest text type the settings plugin can be built with, reached through the TextAccess
// specialization below.
struct SaverTestText {
    std::string value;
};

// Kept outside the unnamed namespace, since a specialization must be declared in a namespace that
// encloses its template. It must also come before ShellApp, which instantiates the plugin with
// this type.
template <>
struct TextAccess<SaverTestText> {
    static const std::string& get(const SaverTestText& text) { return text.value; }
    static void set(SaverTestText& text, std::string value) { text.value = std::move(value); }
};

namespace {

using testing::TempUserData;

// An empty tag: only its type matters, to tell this audio channel from the others.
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
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state has no case.
    return "?";
}

// Saves are written on the writer's thread: wait for them before looking at the disk. A failed
// one stops the program, as at its end.
void flush_saves(engine::App& app) {
    stop_on_failed_save(app.world().resource<UserDataWriterResource>().writer->flush());
}

// Setting NextState only asks for the change; the update that follows applies it and runs the
// systems of the new state.
void go_to(engine::App& app, TestState state) {
    app.world().resource_mut<engine::NextState<TestState>>()->set(state);
    app.update();
    flush_saves(app);
}

// Every saver of the shell, the loading read, and a state machine to drive them.
struct ShellApp {
    engine::App app;

    // The loading system is tied to entering Loading, not to startup, so each test decides when,
    // or whether, the files are read.
    ShellApp() {
        app.init_state(TestState::Home);
        app.add_plugin(UserDataWriterPlugin{});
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

    // With the file gone, any later save would bring it back, so its absence proves that two idle
    // frames wrote nothing.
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
    // Reading the file counts as a change, so the saver writes it back: 5 becomes 1.0, -2 becomes
    // 0.0, and the unknown key "old" is dropped.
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
    // Without a file the settings resource is not modified by loading, so its saver has nothing to
    // write.
    EXPECT_FALSE(data.exists("Settings"));
}

TEST(UserDataSavers, LoadingReplacesTheBindingsWithTheFileAfterRaisingTheFlag) {
    TempUserData data;
    data.write("KeyboardBindings", R"(["KeyW","KeyS","KeyE","KeyA",false])");
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    // The flag ends false, as in the file: nothing raises it again after the read.
    EXPECT_EQ(shell.app.world().resource<KeyboardBindingsResource>(),
              (KeyboardBindingsResource{KeyCode::KeyW, KeyCode::KeyS, KeyCode::KeyE, KeyCode::KeyA, false}));
}

TEST(UserDataSavers, EachSquadSaverWritesOnItsFirstRunThenOnlyAfterChanges) {
    TempUserData data;
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    go_to(shell.app, TestState::Home);
    EXPECT_FALSE(data.exists("SquadResource"));

    // Nothing has changed since loading, but this saver has not run yet, and a first run sees the
    // resource as changed.
    go_to(shell.app, TestState::Squads);
    ASSERT_TRUE(data.exists("SquadResource"));
    EXPECT_EQ(data.read("SquadResource"), encode_squads(shell.app.world().resource<SquadsResource>()));
    EXPECT_TRUE(data.read("SquadResource").ends_with(R"("is_loaded":true})"));

    std::filesystem::remove(data.folder() / "SquadResource");
    shell.update();
    EXPECT_FALSE(data.exists("SquadResource")) << "no change, no write";

    // Each squad screen has a saver with its own record of changes, so the earlier run on Squads
    // does not count for this one.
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
    // The Squads saver had its first run earlier in this test, so this write comes from the change
    // made on Home: a saver that was not running still sees it on its next run.
    go_to(shell.app, TestState::Squads);
    EXPECT_TRUE(data.exists("SquadResource"));
}

// A screen's change in the frame that also ends the program (a press and Escape together) is on disk
// when that frame ends: the savers run after the screens.
TEST(UserDataSavers, AChangeInTheFrameThatEndsTheProgramIsSaved) {
    TempUserData data;
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    go_to(shell.app, TestState::Squads);
    shell.app.add_systems(engine::Update, [](engine::ResMut<SettingsResource> settings,
                                             engine::ResMut<SquadsResource> squads,
                                             engine::MessageWriter<engine::AppExit> exits, engine::Local<bool> done) {
        // The Local keeps its value between runs of this system, so the changes and the exit
        // message are made only once.
        if (*done) return;
        *done = true;
        settings->language = Language::French;
        squads->selected = 1;
        exits.write(engine::AppExit::success());
    });
    shell.app.update();  // no flush by the test: the exit frame waits for its saves
    // Decoded rather than compared as text, so that only the selected squad matters here.
    auto squads = decode_squads_file(data.read(std::string(squads_key)));
    ASSERT_TRUE(squads) << squads.error();
    EXPECT_EQ(squads->selected, 1u);
    EXPECT_TRUE(data.read(std::string(settings_key)).ends_with(R"("language":"French"})"));
}

TEST(UserDataSavers, BindingsAreSavedOnlyInTheirOwnState) {
    TempUserData data;
    ShellApp shell;
    go_to(shell.app, TestState::Loading);
    go_to(shell.app, TestState::Squads);
    EXPECT_FALSE(data.exists("KeyboardBindings"));
    go_to(shell.app, TestState::KeyBoardSettingsEdition);
    // The saver's first run writes the default bindings, under named keys. The reader also accepts
    // a plain array, as the loading tests show, but the saver does not write that form.
    EXPECT_EQ(data.read("KeyboardBindings"),
              R"({"next_character":"ArrowRight","previous_character":"ArrowLeft","next_ability":"KeyD",)"
              R"("previous_ability":"KeyQ","is_loaded":true})");
}

// The files as the program writes them, for a returning player who played a squad other than the first.
void write_returning_player(const TempUserData& data) {
    data.write(std::string(settings_key), encode_settings({0.5f, 0.7f, Language::French}));
    SquadsResource squads;
    // Not the first squad, so that the later change to 0 is a real one: with 0 here, the visit
    // that changes the squad would have nothing new to save.
    squads.selected = 1;
    squads.is_loaded = true;
    // Made with the same encoder whose output the savers put on disk, so a save without a change
    // holds the same text as the file.
    data.write(std::string(squads_key), encode_squads(squads));
}

// One way for the disk to refuse writes. The refuse function alters the whole calling process, so
// it must run only in a child; error is the system's message expected in the stop.
struct Refusal {
    const char* name;
    void (*refuse)(const TempUserData&);
    const char* error;
};

const Refusal refusals[] = {
    {"a read-only folder",
     [](const TempUserData& data) {
         if (auto failed = testing::make_read_only_for_this_process(data.folder())) {
             std::fprintf(stderr, "No read-only folder: %s\n", failed->c_str());
             // _Exit runs no destructors or exit handlers, so the child does not tear down its
             // copies of the parent's objects. The non-zero status tells refusal_available that
             // this refusal cannot be set up.
             std::_Exit(3);
         }
     },
     "Read-only file system"},
    // The squads file is larger than this: a disk full, as far as a write can tell.
    {"a full disk", [](const TempUserData&) { testing::limit_file_size_for_this_process(300); }, "File too large"},
};

// A machine that gives a test no mount namespace (a container without the right) cannot make a
// folder read-only for root: tried in a child of its own, so this process stays as it is.
bool refusal_available(const Refusal& refusal) {
    TempUserData data;
    // The folder has to exist before it can be made read-only.
    std::filesystem::create_directories(data.folder());
    const pid_t child = ::fork();
    if (child == 0) {
        refusal.refuse(data);
        std::_Exit(0);
    }
    int status = 0;
    // A failed fork or wait counts as not available, so the test skips the case instead of
    // failing.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    // A child killed by a signal has no exit status to trust, so only a normal exit with 0 counts.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Through loading and every squad screen, changing nothing: the player who cannot save plays on.
TEST(UserDataSaversDeathTest, AFolderThatRefusesWritesStopsOnlyAChange) {
    // Forked without threads, the child works in this folder, which is then looked at here.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        if (!refusal_available(refusal)) {
            std::fprintf(stderr, "Skipping %s: this machine makes no mount namespace for a test\n", refusal.name);
            continue;
        }
        TempUserData data;
        write_returning_player(data);
        const std::string settings = data.read(std::string(settings_key));
        const std::string squads = data.read(std::string(squads_key));
        // The limit of 300 bytes stops only a longer file: a shorter squads file would be written
        // in full and the case would prove nothing.
        ASSERT_GT(squads.size(), 300u);
        // Meant for a death test's child: it ends in _Exit and does not return. A failed save
        // stops the process inside go_to or update, so status 0 means that the whole visit passed
        // without one.
        const auto visit = [&](bool change) {
            // In force before the app is built, so each save of the visit meets it.
            refusal.refuse(data);
            ShellApp shell;
            // Squads comes twice: its saver's first run is over by the second visit, so both a
            // first and a later run are covered.
            for (TestState state : {TestState::Loading, TestState::Home, TestState::Squads, TestState::SquadEdition,
                                    TestState::HeroEdition, TestState::Squads}) {
                go_to(shell.app, state);
            }
            if (change) {
                // The files hold squad 1, so choosing 0 gives the writer a text that differs from
                // the one on disk.
                shell.app.world().resource_mut<SquadsResource>()->selected = 0;
                shell.update();
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(visit(false), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(visit(true), ::testing::ExitedWithCode(util::stop_exit_status),
                    std::string("Couldn't write the user data\\.: ") + refusal.error);
        // A refused save must leave the old files whole, with the same bytes, and not cut short or
        // empty.
        EXPECT_EQ(data.read(std::string(settings_key)), settings);
        EXPECT_EQ(data.read(std::string(squads_key)), squads);
    }
}

// Returns the volumes queued on a channel, oldest first, then clears its whole queue, other kinds
// of command included. A second call therefore sees only what was sent after the first.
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
    // At full volume the channels still differ: 0 dB on the main one, 2 on TestWalk and 0.05 on
    // the music.
    EXPECT_EQ(take_volumes<engine::MainChannel>(shell.app), std::vector<float>{0.0f});
    EXPECT_EQ(take_volumes<TestWalk>(shell.app), std::vector<float>{2.0f});
    EXPECT_EQ(take_volumes<MusicChannel>(shell.app), std::vector<float>{0.05f});

    shell.update();
    EXPECT_TRUE(take_volumes<engine::MainChannel>(shell.app).empty()) << "nothing changed";

    shell.app.world().resource_mut<SettingsResource>()->effects_volume = 0.0f;
    shell.update();
    // An effects volume of 0 gives -60 dB on both effect channels; TestWalk's extra 2 dB are not
    // added to it.
    EXPECT_EQ(take_volumes<engine::MainChannel>(shell.app), std::vector<float>{-60.0f});
    EXPECT_EQ(take_volumes<TestWalk>(shell.app), std::vector<float>{-60.0f});
    // The music is set again although only the effects changed. Its queue was not emptied after
    // the idle frame, so a single value also shows that the idle frame sent it nothing.
    EXPECT_EQ(take_volumes<MusicChannel>(shell.app), std::vector<float>{0.05f});
}

}  // namespace
}  // namespace velmorin::game_state::common
