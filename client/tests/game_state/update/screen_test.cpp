/*
 * Drives the update screen inside a small app while the test holds the sending end of the status
 * channel. A test sends messages, runs a frame with app.update(), then reads the text, bar width,
 * button and game state back from the world. The Screen constructor already runs the first frame,
 * which enters Updating and spawns the entities that the accessors look up. Everything sent
 * between two updates is there for the next frame to read together.
 */
#include <gtest/gtest.h>

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/state_systems.hpp"
#include "game_state/update/screen.hpp"

using namespace engine;
using namespace velmorin;
using namespace velmorin::game_state;
using namespace velmorin::game_state::update;
using common::Language;
using common::LocalizedText;

namespace {

// Lets a test query the world outside any system, so the context is made by hand from tick 0 and
// the world's current change tick.
template <class... X> Query<X...> query(World& world) {
    return Query<X...>(QueryContext{&world, Tick{0}, world.change_tick()});
}

void spawn_screen(Commands commands) { spawn_update_screen(commands); }

// The screen's systems as the plugin registers them, fed by the test instead of a worker.
struct Screen {
    App app;
    // Optional so that a test can destroy the sender with reset(), which closes the channel as a
    // worker that vanished would.
    std::optional<Sender<UpdateStatus>> worker;

    explicit Screen(Language language = Language::English) {
        auto [sender, receiver] = channel<UpdateStatus>();
        worker.emplace(std::move(sender));
        app.add_plugin(MinimalPlugins{});
        app.init_state(GameState::Updating);
        app.insert_resource(common::SettingsResource{.language = language});
        app.add_plugin(common::LocalizationPlugin{});
        app.insert_resource(UpdateReceiver{std::move(receiver)});
        app.add_systems(OnEnter{GameState::Updating}, spawn_screen);
        // poll comes before the localized text is rendered, so a message is shown in the player's
        // language in the frame that reads it; the other way round the text would lag a frame
        // behind. The run condition stops the polling once the state has left Updating.
        app.add_systems(Update, systems(poll, continue_on_error)
                                    .before<common::update_localized_text<Text>>()
                                    .run_if(in_state(GameState::Updating)));
        app.add_systems(OnExit{GameState::Updating}, remove_state);
        app.update();
    }
    void send(UpdateStatus status) { worker->send(std::move(status)); }
    GameState state() { return app.world().resource<State<GameState>>().current; }

    template <class Marker> Entity one() {
        auto found = query<Entity, With<Marker>>(app.world()).single();
        EXPECT_TRUE(found.has_value());
        return std::get<0>(*found);
    }
    std::string status_text() { return app.world().get<Text>(one<Status>())->text; }
    LocalizedText status_localized() { return *app.world().get<LocalizedText>(one<Status>()); }
    Val fill_width() { return app.world().get<Node>(one<ProgressBar>())->width; }
    // The button exists from the first frame and is hidden through its node's display, so before a
    // failure this gives false and not a failed lookup.
    bool button_shown() { return app.world().get<Node>(one<ContinueButton>())->display == Display::Flex; }
};

}  // namespace

TEST(UpdateScreen, StartsCheckingWithAnEmptyBarAndNoButton) {
    Screen screen;
    EXPECT_EQ(screen.status_text(), "Checking for updates...");
    // The English sentence doubles as the translation key, so the component is the same in every
    // language and only the rendered text differs.
    EXPECT_EQ(screen.status_localized(), LocalizedText{.key = "Checking for updates..."});
    EXPECT_EQ(render_localized_text(screen.status_localized(), Language::French), "Recherche de mises à jour...");
    EXPECT_EQ(screen.fill_width(), percent(0.0f));
    EXPECT_FALSE(screen.button_shown());
    auto texts = query<const Text&>(screen.app.world());
    std::vector<std::string> shown;
    for (auto [text] : texts) shown.push_back(text.text);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Velmorin"), shown.end());
}

TEST(UpdateScreen, ProgressShowsThePercentInBothLanguagesAndTheLastOfAFrameStays) {
    struct Case {
        std::vector<std::uint8_t> sent;  // in one frame
        std::string text;
    };
    // Where several values are sent before one update, the frame must read them all and keep the
    // last: 3, 57 and 100 give 100%, with no frame spent on 3 or 57.
    const Case cases[] = {
        {{42}, "42%"},
        {{0}, "0%"},
        {{3, 57, 100}, "100%"},
        {{10, 57}, "57%"},
    };
    for (const Case& c : cases) {
        for (Language language : {Language::English, Language::French}) {
            SCOPED_TRACE(c.text + (language == Language::French ? " in French" : ""));
            Screen screen(language);
            for (std::uint8_t p : c.sent) screen.send(Downloading{p});
            screen.app.update();
            // In the player's language from the frame that reads the message.
            EXPECT_EQ(screen.status_text(), language == Language::French ? "Téléchargement de la mise à jour : " + c.text
                                                                         : "Downloading update: " + c.text);
            // The number stays apart from the key, so both languages expect the same component
            // here although their texts above differ.
            EXPECT_EQ(screen.status_localized(), (LocalizedText{.key = "Downloading update: {value}", .value = c.text}));
            EXPECT_EQ(screen.fill_width(), percent(float(c.sent.back())));
            EXPECT_FALSE(screen.button_shown());
            EXPECT_EQ(screen.state(), GameState::Updating);
        }
    }
}

TEST(UpdateScreen, AFailureShowsOneLineAndTheButtonAndLogsTheCause) {
    struct Case {
        const char* name;
        bool worker_vanishes;  // else it sends its failure
        std::string logged;
    };
    const Case cases[] = {
        {"failed", false, "Could not update: Fetching update manifest: refused"},
        {"vanished", true, "Could not update: Update worker stopped unexpectedly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(Language::French);
        log::CaptureLogs logs;
        // This is read in the same frame as the failure and must not be lost: the bar is still
        // expected at 57 percent below.
        screen.send(Downloading{57});
        if (c.worker_vanishes) {
            // Closes the channel without a final message. The progress already queued has to be
            // read before the closing counts as a failure.
            screen.worker.reset();
        } else {
            screen.send(Failed{"Fetching update manifest: refused"});
            // Whatever comes after the failure is never read.
            screen.send(UpToDate{});
        }
        screen.app.update();
        EXPECT_EQ(screen.status_text(), "La mise à jour a échoué. Vous pouvez continuer sans mise à jour.");
        EXPECT_EQ(screen.status_localized(), LocalizedText{.key = "Update failed. You can continue without updating."});
        EXPECT_TRUE(screen.button_shown());
        EXPECT_EQ(screen.fill_width(), percent(57.0f));
        EXPECT_EQ(logs.count(log::Level::Error, c.logged), 1u);
        // Two more frames show that the failure is final. Reading the queued UpToDate would leave
        // Updating, and treating the closed channel as news again would log a second line.
        screen.app.update();
        screen.app.update();
        EXPECT_EQ(screen.state(), GameState::Updating);
        EXPECT_EQ(logs.count(log::Level::Error, "Could not update"), 1u);
    }
}

TEST(UpdateScreen, ContinueAfterAFailureOrAnUpToDateBuildLeadToLoadingWithTheScreenGone) {
    for (bool failed : {true, false}) {
        SCOPED_TRACE(failed ? "continue" : "up to date");
        Screen screen;
        if (failed) {
            screen.send(Failed{"Downloading update: status 404"});
            screen.app.update();
            Entity button = screen.one<ContinueButton>();
            // A frame without a press: a failure alone must not move on to Loading.
            screen.app.update();
            EXPECT_EQ(screen.state(), GameState::Updating);
            // The press is made by setting the component directly, with no pointer input involved.
            screen.app.world().insert(button, Interaction::Pressed);
        } else {
            screen.send(UpToDate{});
        }
        // Two frames leave room for the press or message to be read first and for the state
        // change, with its exit systems, to be carried out after it.
        screen.app.update();
        screen.app.update();
        EXPECT_EQ(screen.state(), GameState::Loading);
        EXPECT_TRUE((query<Entity, With<Node>>(screen.app.world()).is_empty()));
        EXPECT_TRUE((query<Entity, With<Camera2d>>(screen.app.world()).is_empty()));
        // Leaving the state takes away the nodes and the camera, but the receiver resource is
        // expected to stay in the world.
        EXPECT_NE(screen.app.world().get_resource<UpdateReceiver>(), nullptr);
    }
}

TEST(UpdateScreen, AStartedInstallerEndsTheProgramInTheFrameItIsRead) {
    Screen screen;
    screen.send(Downloading{100});
    screen.send(InstallerStarted{});
    // Sending alone changes nothing; the exit has to come from the frame that reads the message.
    // Progress queued ahead of it must not delay it by a frame.
    EXPECT_FALSE(screen.app.should_exit());
    screen.app.update();
    ASSERT_TRUE(screen.app.should_exit());
    EXPECT_TRUE(screen.app.should_exit()->is_success());
}
