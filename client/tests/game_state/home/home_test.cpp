/*
 * Tests the home screen by running its plugin in a headless app with chosen squads, tutorial stage
 * and language. HomeApp presses a button by writing its Interaction and running one frame; tests
 * then read what that frame left behind, such as a pending state change, the tutorial stage,
 * toasts, a saved file or spawned panels. A requested state is only pending after the press and
 * takes effect on the next update, so tests that need the screen to be left run one more.
 */
#include "game_state/home/plugin.hpp"

#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/menu_style.hpp"
#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace velmorin::game_state::home {
namespace {

using common::Language;
using common::SettingsResource;
using common::SquadsResource;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// The heroes are default ones, as only their number matters to this screen.
model::Squad squad_of(std::string name, std::size_t heroes) {
    return {std::move(name), std::vector<model::Hero>(heroes)};
}

struct HomeApp {
    // Declared before app, so it is created first and destroyed last: the world and its writer are
    // gone before the user data is.
    velmorin::testing::TempUserData data;
    engine::App app;

    HomeApp(SquadsResource squads, std::uint8_t stage, Language language = Language::English) {
        app.add_plugin(engine::MinimalPlugins{});
        app.init_state(GameState::Home);
        app.insert_resource(std::move(squads));
        app.insert_resource(SettingsResource{1.0f, 1.0f, language});
        app.insert_resource(common::Tutorial{stage});
        app.add_message<toast::ToastEvent>();
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        app.add_plugin(HomePlugin{});
        app.update();
    }
    engine::World& world() { return app.world(); }
    // The HomeEvent is itself the component on the button, so its value is enough to find it.
    // Exactly one button must carry it.
    engine::Entity button(HomeEvent event) {
        auto found = entities_with<HomeEvent>(world(), [&](HomeEvent e) { return e == event; });
        EXPECT_EQ(found.size(), 1u);
        return found.front();
    }
    // Runs a single frame on purpose: a second one would apply the state change that requested()
    // reads as pending.
    void press(HomeEvent event) {
        set_interaction(world(), button(event), engine::Interaction::Pressed);
        app.update();
    }
    std::optional<GameState> requested() { return world().resource<engine::NextState<GameState>>().pending; }
    std::uint8_t stage() { return world().resource<common::Tutorial>().stage; }
    std::vector<std::string> toasts() {
        std::vector<std::string> texts;
        // A new cursor at 0 reads every toast the store still holds, whatever other readers have
        // already taken.
        std::uint64_t cursor = 0;
        engine::MessageReader<toast::ToastEvent> reader(&world().resource<engine::Messages<toast::ToastEvent>>(),
                                                        &cursor);
        for (const toast::ToastEvent& toast : reader.read()) texts.push_back(toast.text);
        return texts;
    }
};

SquadsResource squads_with(std::vector<model::Squad> squads, std::uint64_t selected) {
    SquadsResource resource;
    resource.squads = std::move(squads);
    resource.selected = selected;
    resource.is_loaded = true;
    return resource;
}

TEST(HomeScreen, ShowsTheSelectedSquadTheSquadCountAndFollowsTheLanguage) {
    // Alpha is second and selected by index 1, so a screen that just took the first squad would
    // show Beta.
    HomeApp test(squads_with({squad_of("Beta", 1), squad_of("Alpha", 2)}, 1), 15);
    auto roots = entities_with<HomeComponent>(test.world());
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(text_under(test.world(), roots[0]), "VELMORIN|Play with Alpha|Squads|2|Settings|Quit");
    EXPECT_EQ(text_under(test.world(), test.button(HomeEvent::Tutorial)), "Tutorial");
    EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), 1u);

    test.world().resource_mut<SettingsResource>()->language = Language::French;
    test.app.update();
    // The same root entity is read again, so the texts must change in place. The squad's name and
    // the count stay untranslated.
    EXPECT_EQ(text_under(test.world(), roots[0]), "VELMORIN|Jouer avec Alpha|Équipes|2|Paramètres|Quitter");
    EXPECT_EQ(text_under(test.world(), test.button(HomeEvent::Tutorial)), "Tutoriel");
}

TEST(HomeScreen, StandsWithoutASelectedSquad) {
    // Index 0 is selected in an empty list, so the label must drop the name instead of reading a
    // squad that is not there.
    HomeApp test(squads_with({}, 0), 15);
    EXPECT_EQ(text_under(test.world(), entities_with<HomeComponent>(test.world())[0]),
              "VELMORIN|Play|Squads|0|Settings|Quit");
    test.press(HomeEvent::Play);
    EXPECT_EQ(test.toasts(), std::vector<std::string>{"Create a team with at least one hero to play"});
    EXPECT_EQ(test.requested(), std::nullopt);
}

TEST(HomeScreen, ButtonsActByTutorialStage) {
    const std::string no_hero = "Your team has no hero: add at least one to play";
    struct Case {
        HomeEvent event;
        std::uint8_t stage;
        std::size_t heroes;
        std::optional<GameState> requested;
        std::uint8_t stage_after;
        std::vector<std::string> toasts;
        bool writes_pending;
    };
    // Two presses advance the tutorial: Play at stage 2 goes to 3, and Squads at 7 goes to 8.
    // Squads at 2 or 15 and Play at 7 still open their screen but leave the stage alone. Tutorial
    // goes back to 0 from any stage tried here, and is the only button that saves.
    const Case cases[] = {
        {HomeEvent::Play, 2, 0, GameState::MatchMaking, 3, {}, false},  // the practice battle checks no squad
        {HomeEvent::Play, 0, 0, std::nullopt, 0, {no_hero}, false},
        {HomeEvent::Play, 15, 0, std::nullopt, 15, {no_hero}, false},
        {HomeEvent::Play, 15, 3, GameState::MatchMaking, 15, {}, false},
        {HomeEvent::Play, 7, 3, GameState::MatchMaking, 7, {}, false},
        {HomeEvent::Squads, 7, 3, GameState::Squads, 8, {}, false},
        {HomeEvent::Squads, 15, 3, GameState::Squads, 15, {}, false},
        {HomeEvent::Squads, 2, 3, GameState::Squads, 2, {}, false},
        {HomeEvent::Tutorial, 15, 3, std::nullopt, 0, {}, true},
        {HomeEvent::Tutorial, 9, 3, std::nullopt, 0, {}, true},
        {HomeEvent::Settings, 2, 3, std::nullopt, 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "button " << int(c.event) << " at stage " << int(c.stage));
        // A fresh app for each row keeps stages, toasts and files from carrying over.
        HomeApp test(squads_with({squad_of("Alpha", c.heroes)}, 0), c.stage);
        test.press(c.event);
        EXPECT_EQ(test.requested(), c.requested);
        EXPECT_EQ(test.stage(), c.stage_after);
        EXPECT_EQ(test.toasts(), c.toasts);
        // The flush has to come before the file checks, as a write may still be waiting in the
        // writer.
        test.world().resource<common::UserDataWriterResource>().writer->flush();
        EXPECT_EQ(test.data.exists("Tutorial"), c.writes_pending);
        if (c.writes_pending) {
            EXPECT_EQ(test.data.read("Tutorial"), "pending");
        }
        EXPECT_EQ(entities_with<common::SettingsPanel>(test.world()).size(), c.event == HomeEvent::Settings ? 1u : 0u);
    }
}

TEST(HomeScreen, SettingsOpensOnePanelAndTheScreenGoesWhenHomeIsLeft) {
    HomeApp test(squads_with({squad_of("Alpha", 3)}, 0), 15);
    test.press(HomeEvent::Settings);
    // Releasing the button first makes the second press a real change of interaction; it must
    // still not open a second panel.
    set_interaction(test.world(), test.button(HomeEvent::Settings), engine::Interaction::None);
    test.app.update();
    test.press(HomeEvent::Settings);
    EXPECT_EQ(entities_with<common::SettingsPanel>(test.world()).size(), 1u);

    test.press(HomeEvent::Squads);
    // The press only requested Squads; this frame performs the change and clears the screen,
    // including the open panel and the camera.
    test.app.update();
    EXPECT_EQ(test.world().resource<engine::State<GameState>>().current, GameState::Squads);
    EXPECT_TRUE(entities_with<HomeEvent>(test.world()).empty());
    EXPECT_TRUE(entities_with<common::SettingsPanel>(test.world()).empty());
    EXPECT_TRUE(entities_with<engine::Camera2d>(test.world()).empty());
}

TEST(HomeScreen, QuitClosesTheOnlyPrimaryWindow) {
    // Quit acts only when there is exactly one primary window. With two, both must stay alive, and
    // with none the press must simply do nothing.
    for (std::size_t windows : {0u, 1u, 2u}) {
        HomeApp test(squads_with({}, 0), 15);
        std::vector<engine::Entity> spawned;
        for (std::size_t i = 0; i < windows; ++i) spawned.push_back(test.world().spawn(engine::PrimaryWindow{}));
        test.press(HomeEvent::Quit);
        for (engine::Entity window : spawned) EXPECT_EQ(test.world().is_alive(window), windows != 1) << windows;
    }
}

TEST(HomeScreen, HoverAndRestColours) {
    HomeApp test(squads_with({}, 0), 15);
    engine::Entity play = test.button(HomeEvent::Play);
    const auto colour = [&] { return test.world().get<engine::BackgroundColor>(play)->color; };
    set_interaction(test.world(), play, engine::Interaction::Hovered);
    test.app.update();
    EXPECT_EQ(colour(), common::menu_button_hover_color);
    // There is no separate pressed colour: a pressed button keeps the hover one until it is
    // released.
    set_interaction(test.world(), play, engine::Interaction::Pressed);
    test.app.update();
    EXPECT_EQ(colour(), common::menu_button_hover_color);
    set_interaction(test.world(), play, engine::Interaction::None);
    test.app.update();
    EXPECT_EQ(colour(), common::menu_button_rest_color);
}

// A match's memory is let go frames after Home is entered; a release on every frame would cost each
// of them milliseconds.
TEST(HomeScreen, HandsFreeMemoryBackOnceSomeFramesAfterEachEntry) {
    HomeApp test(squads_with({}, 0), 15);
    const auto releases = [&] { return test.world().resource<HomeMemoryRelease>().releases; };
    // The constructor has already run one frame, so the count starts at 1. The release must come
    // with the last update of this loop, which is frame number frames_before_memory_release.
    for (std::uint32_t frame = 1; frame < frames_before_memory_release; ++frame) {
        EXPECT_EQ(releases(), 0u) << frame;
        test.app.update();
    }
    EXPECT_EQ(releases(), 1u);
    // Staying on the screen must not start the count again.
    for (int frame = 0; frame < 10; ++frame) test.app.update();
    EXPECT_EQ(releases(), 1u);

    test.world().resource_mut<engine::NextState<GameState>>()->set(GameState::Squads);
    // Home has to be left for real before it is requested again, or there would be no second entry
    // to count from. The five spare frames below leave room for the transition, and the total of 2
    // shows that the new visit released once.
    test.app.update();
    test.world().resource_mut<engine::NextState<GameState>>()->set(GameState::Home);
    for (std::uint32_t frame = 0; frame < frames_before_memory_release + 5; ++frame) test.app.update();
    EXPECT_EQ(releases(), 2u);
}

}  // namespace
}  // namespace velmorin::game_state::home
