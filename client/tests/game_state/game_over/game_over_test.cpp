// The screens after a match headless: the clearing of the battle interface,
// the banner's timeline, Quit, and the final-death cinematic on fake clocks.
#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/game_over/cinematic.hpp"
#include "game_state/game_over/plugin.hpp"
#include "game_state/game_over/screen.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "shell/toast.hpp"

#include <chrono>

namespace velmorin::game_state::game_over {
namespace {

using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// A headless app with the game over plugin, already in Playing, and short ways to read what is on
// screen. The logs are declared before the app, so they capture while it is built and are
// destroyed after it.
struct GameOverApp {
    engine::log::CaptureLogs logs;
    engine::App app;

    // The clock moves by this fixed step at each update, whatever the real time, so a test can
    // turn a count of frames into seconds.
    explicit GameOverApp(std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(step));
        app.init_state(GameState::Playing);
        app.world().insert_resource(common::AssetsResource{});
        app.configure_sets(engine::Update,
                           engine::chain(playing::three_d::Playing3dSet::First, playing::three_d::Playing3dSet::Last));
        app.add_plugin(GameOverPlugin{});
        // Runs the first frame here, so that a test's own entities are spawned into a world
        // already in Playing.
        app.update();
    }
    engine::World& world() { return app.world(); }
    // One update both leaves the old state and enters the new one, and it also moves the clock by
    // one step: after go_to the banner is already one frame old.
    void go_to(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    GameState state() { return world().resource<engine::State<GameState>>().current; }
    std::vector<engine::Entity> screens() { return entities_with<GameOverScreen>(world()); }
    // Reads the material of the first screen, so a screen must exist: with none, the index is out
    // of range. The same holds for quit() and its button.
    const GameOverMaterial& material() {
        return *world().resource<engine::Assets<GameOverMaterial>>().get(world().get<GameOverScreen>(screens()[0])->material);
    }
    engine::Entity quit() { return entities_with<GameOverButton>(world())[0]; }
};

TEST(GameOverScreen, EachEndShowsItsTitleAndModeAndQuitLeadsHome) {
    struct Case {
        GameState state;
        const char* texts;
        // The value expected in the material's params.z: 1 for a victory, 0 for a defeat, and 2
        // both for an aborted game and for an unavailable server.
        float mode;
        // Only ServerUnavailable is expected to bring its own Camera2d, which must go away with
        // the screen.
        bool own_camera;
    };
    // The texts are joined with "|" in tree order, as text_under returns them, so the order of
    // title, detail and button is checked too.
    for (Case c : {Case{GameState::GameOverVictory, "YOU WIN|Quit", 1.0f, false},
                   Case{GameState::GameOverDefeat, "YOU LOSE|Quit", 0.0f, false},
                   Case{GameState::GameOverAborted, "CONNECTION LOST|Game aborted|Quit", 2.0f, false},
                   Case{GameState::ServerUnavailable,
                        "SERVER UNAVAILABLE|Server is under maintenance, some hard workers are on the case|Quit", 2.0f,
                        true}}) {
        SCOPED_TRACE(to_string(c.state));
        GameOverApp test;
        // The battle interface's roots go, with all below them.
        const engine::Entity root = test.world().spawn(engine::Node{});
        // The child has no rule of its own: it goes because its root goes.
        const engine::Entity child = test.world().spawn(engine::Node{}, engine::Parent{root});
        test.go_to(c.state);
        EXPECT_FALSE(test.world().is_alive(root));
        EXPECT_FALSE(test.world().is_alive(child));
        ASSERT_EQ(test.screens().size(), 1u);
        EXPECT_EQ(text_under(test.world(), test.screens()[0]), c.texts);
        EXPECT_EQ(test.material().params.z, c.mode);
        EXPECT_EQ(test.world().get<engine::GlobalZIndex>(test.screens()[0])->value, 100);
        EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), c.own_camera ? 1u : 0u);

        // At 0.1 s a frame, 15 frames take the banner past 1.1 s, when Quit is shown, before the
        // test uses the button.
        for (int i = 0; i < 15; ++i) test.app.update();
        EXPECT_EQ(test.screens().size(), 1u);  // built once
        set_interaction(test.world(), test.quit(), engine::Interaction::Hovered);
        test.app.update();
        EXPECT_EQ(test.world().get<engine::BackgroundColor>(test.quit())->color,
                  engine::Color::srgb(0.2f, 0.22f, 0.25f));
        set_interaction(test.world(), test.quit(), engine::Interaction::Pressed);
        // Two updates: the first handles the press and asks for Home, the second applies the
        // change of state.
        test.app.update();
        test.app.update();
        EXPECT_EQ(test.state(), GameState::Home);
        EXPECT_TRUE(test.screens().empty());
        EXPECT_TRUE(entities_with<engine::Camera2d>(test.world()).empty());
    }
}

TEST(GameOverScreen, TheRootsThatOutliveEveryScreenOutliveTheMatch) {
    GameOverApp test;
    test.app.add_plugin(toast::ToastPlugin{});
    // A named root stands for any that lives for the whole run (the backdrop is one).
    const engine::Entity lasting = test.world().spawn(engine::Name{"lasting"}, engine::Node{});
    // Has no name, and is spared only because its root is: the clearing must not pick nodes one by
    // one.
    const engine::Entity below = test.world().spawn(engine::Node{}, engine::Parent{lasting});
    test.world().write_message(toast::ToastEvent{"Your team has no hero: add at least one to play"});
    test.app.update();
    const std::vector<engine::Entity> toasts = entities_with<toast::Toast>(test.world());
    ASSERT_EQ(toasts.size(), 1u);

    test.go_to(GameState::GameOverDefeat);
    EXPECT_TRUE(test.world().is_alive(lasting));
    EXPECT_TRUE(test.world().is_alive(below));
    // Compares the entities themselves, so a toast removed and spawned again would not pass.
    EXPECT_EQ(entities_with<toast::Toast>(test.world()), toasts) << "a toast shown as the match ends fades out";
    EXPECT_EQ(text_under(test.world(), toasts[0]), "Your team has no hero: add at least one to play");
}

TEST(GameOverScreen, SpeaksFrench) {
    GameOverApp test;
    test.world().insert_resource(common::SettingsResource{.language = common::Language::French});
    test.app.add_plugin(common::LocalizationPlugin{});
    test.go_to(GameState::GameOverVictory);
    // A frame after the entry, so that the localization systems have run on the texts the screen
    // has just spawned.
    test.app.update();
    EXPECT_EQ(text_under(test.world(), test.screens()[0]), "VICTOIRE|Quitter");
}

TEST(GameOverScreen, OpensFadesInAndShowsQuitOnItsTimeline) {
    struct Case {
        float elapsed, opening, alpha;
        bool quit;
    };
    // The opening is elapsed / 1.6, capped at 1: 0.5 s gives 0.3125. The title's alpha rises from
    // 0.5 s to 0.9 s, so 0.7 s gives 0.2 / 0.4 = 0.5. Quit appears strictly after 1.1 s: not yet
    // at 1.1, but at 1.1001.
    for (Case c : {Case{0.0f, 0.0f, 0.0f, false}, Case{0.5f, 0.3125f, 0.0f, false}, Case{0.7f, 0.4375f, 0.5f, false},
                   Case{0.9f, 0.5625f, 1.0f, false}, Case{1.1f, 0.6875f, 1.0f, false},
                   Case{1.1001f, 0.6875625f, 1.0f, true}, Case{1.6f, 1.0f, 1.0f, true}, Case{5.0f, 1.0f, 1.0f, true}}) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_NEAR(banner_opening(c.elapsed), c.opening, 1e-5f);
        EXPECT_NEAR(title_alpha(c.elapsed), c.alpha, 1e-5f);
        EXPECT_EQ(quit_shown(c.elapsed), c.quit);
    }

    GameOverApp test;
    test.go_to(GameState::GameOverDefeat);
    const engine::Entity title = entities_with<GameOverTitle>(test.world())[0];
    EXPECT_EQ(test.world().get<engine::Text>(title)->color.a, 0.0f);
    EXPECT_EQ(test.world().get<engine::Text>(title)->shadow->color.a, 0.0f);  // no shadow before its text
    std::vector<bool> shown;
    // After update i the banner is (i + 2) * 0.1 s old, counting the entry's frame: shown[8] is at
    // 1.0 s and shown[10] at 1.2 s. shown[9] falls on 1.1 s itself, where float rounding decides,
    // so it is not checked.
    for (int i = 0; i < 14; ++i) {
        test.app.update();
        shown.push_back(*test.world().get<engine::NodeVisibility>(test.quit()) != engine::NodeVisibility::Hidden);
    }
    // 0.1 s in after the entry's frame, 0.1 s a frame: a hidden Quit until past 1.1 s.
    EXPECT_FALSE(shown[8]);
    EXPECT_TRUE(shown[10]);
    EXPECT_EQ(test.world().get<engine::Text>(title)->color, engine::Color::srgb(1.0f, 0.8f, 0.78f, 1.0f));
    EXPECT_EQ(test.world().get<engine::Text>(title)->shadow->color, engine::Color::srgb(0.8f, 0.05f, 0.05f, 0.95f));
    // The entry's frame and 14 more make 1.5 s. The opening goes into params.x and the elapsed
    // time into params.y.
    EXPECT_NEAR(test.material().params.x, 1.5f / 1.6f, 1e-4f);
    EXPECT_NEAR(test.material().params.y, test.world().get<GameOverScreen>(test.screens()[0])->elapsed, 1e-6f);
}

// A battle camera and a dying hero, as the board leaves them at the end.
struct CinematicApp : GameOverApp {
    // Placeholders until the constructor's body runs: spawning needs the world, which the base
    // class builds first.
    engine::Entity camera = engine::Entity::placeholder();
    engine::Entity hero = engine::Entity::placeholder();

    CinematicApp() : GameOverApp(std::chrono::milliseconds(50)) {
        engine::OrthographicProjection projection;
        // Not 1, so the tests can tell a zoom that multiplies the camera's own scale from one that
        // replaces it.
        projection.scale = 2.0f;
        camera = world().spawn(engine::Camera{.projection = projection}, engine::Camera3d{},
                               engine::Transform::from_xyz(-0.5f, 10.0f, -0.5f));
        playing::three_d::CharacterComponent character;
        character.id = "hero-1";
        // Starts hidden, so that a test can see the cinematic make the hero visible.
        hero = world().spawn(character, engine::Transform::from_xyz(3.0f, 0.0f, 4.0f), engine::Visibility::Hidden);
    }
    void end_with_death(GameState state = GameState::GameOverVictory, std::string hero_id = "hero-1") {
        // Inserted before the change of state, so that the entry finds a cinematic waiting and
        // holds the banner back.
        world().insert_resource(FinalDeathCinematic{.final_hero_id = std::move(hero_id)});
        go_to(state);
    }
    // The cinematic waits for this flag on the hero before it slows the world. It may be set
    // before or after the match ends.
    void die() { world().insert(hero, playing::three_d::CharacterAnimation{.death = true}); }
    double speed() { return world().resource<engine::Time>().relative_speed(); }
    float scale() {
        // std::get throws if the camera's projection is no longer orthographic, which fails the
        // test.
        return std::get<engine::OrthographicProjection>(world().get<engine::Camera>(camera)->projection).scale;
    }
    glm::vec3 position() { return world().get<engine::Transform>(camera)->translation; }
};

TEST(FinalDeathCinematic, SlowsTheWorldMovesTheCameraThenOpensTheBanner) {
    CinematicApp test;
    // A speed other than 1 shows that the slow motion is relative, 0.5 * 0.2 = 0.1, and that the
    // end puts back the earlier speed and not simply 1.
    test.world().resource_mut<engine::Time>()->set_relative_speed(0.5);
    test.end_with_death();
    EXPECT_TRUE(test.screens().empty());
    test.die();
    test.app.update();  // started: 0.05 s in
    EXPECT_NEAR(test.speed(), 0.1, 1e-6);
    EXPECT_EQ(*test.world().get<engine::Visibility>(test.hero), engine::Visibility::Visible);
    for (int i = 0; i < 8; ++i) test.app.update();  // 0.45 s: half way
    // Nine frames of 0.05 s. The zoom runs on unslowed time: at a relative speed of 0.1 it would
    // have reached only 0.045.
    EXPECT_NEAR(test.world().resource<FinalDeathCinematic>().zoom_elapsed, 0.45f, 1e-4f);
    // The scale factor goes from 1 to 0.35, so half way it is 0.675, and 2.0 * 0.675 = 1.35.
    EXPECT_NEAR(test.scale(), 2.0f * 0.675f, 1e-3f);
    // The full shift is the hero's position plus focus_offset, and half of it is added to the
    // camera's start.
    const glm::vec3 halfway = glm::vec3(-0.5f, 10.0f, -0.5f) + 0.5f * (glm::vec3(3.0f, 0.0f, 4.0f) + focus_offset);
    EXPECT_NEAR(test.position().x, halfway.x, 1e-3f);
    EXPECT_NEAR(test.position().y, halfway.y, 1e-3f);
    for (int i = 0; i < 9; ++i) test.app.update();  // 0.9 s: the camera holds
    EXPECT_NEAR(test.scale(), 2.0f * 0.35f, 1e-4f);
    const glm::vec3 held = test.position();
    // The resource stands for the running cinematic: while it exists no banner may appear, and the
    // camera must stay where it was held.
    while (test.world().has_resource<FinalDeathCinematic>()) {
        EXPECT_TRUE(test.screens().empty());
        test.app.update();
    }
    EXPECT_EQ(test.position(), held);
    EXPECT_NEAR(test.speed(), 0.5, 1e-9);
    // The banner is looked for one frame after the resource is gone.
    test.app.update();
    EXPECT_EQ(test.screens().size(), 1u);
}

TEST(FinalDeathCinematic, GivesUpWithAWarningAndNoSlowMotion) {
    struct Case {
        const char* what;
        std::string hero_id;
        bool dies;
        bool second_camera;
        const char* warning;
        float give_up_secs;
    };
    // How long each wait lasts: 1 s for a hero who is not found, 20 s for a death that does not
    // start, and a single frame of 0.05 s when two cameras leave the choice open.
    for (const Case& c : {Case{"unknown hero", "nobody", false, false,
                               "Final hero was not available for the game-over cinematic", 1.0f},
                          Case{"no death clip", "hero-1", false, false, "Final hero's death animation did not start in time",
                               20.0f},
                          Case{"two cameras", "hero-1", true, true,
                               "Cannot play the game-over cinematic without a single game camera", 0.05f}}) {
        SCOPED_TRACE(c.what);
        CinematicApp test;
        if (c.second_camera) test.world().spawn(engine::Camera{}, engine::Camera3d{}, engine::Transform{});
        // Set before the match ends, so the two cameras are the only thing that can hold up the
        // cinematic.
        if (c.dies) test.die();
        test.end_with_death(GameState::GameOverDefeat, c.hero_id);
        int frames = 0;
        // The cap of 1000 frames is 50 s, well past the longest wait, so a cinematic that does not
        // give up fails the test instead of hanging it.
        while (test.world().has_resource<FinalDeathCinematic>() && frames < 1000) {
            // Waiting alone must not slow the world: the speed stays 1 until the cinematic has
            // really started.
            EXPECT_EQ(test.speed(), 1.0);
            test.app.update();
            ++frames;
        }
        // Allows about two frames either way, for the entry's own frame and the one in which the
        // limit is noticed.
        EXPECT_NEAR(frames * 0.05f, c.give_up_secs, 0.11f);
        // Exactly one warning: it must not be repeated at each frame of the wait.
        EXPECT_EQ(test.logs.count(engine::log::Level::Warn, c.warning), 1u);
        EXPECT_EQ(test.speed(), 1.0);
        test.app.update();
        EXPECT_EQ(test.screens().size(), 1u);
    }
}

TEST(FinalDeathCinematic, EndsEarlyWhenTheHeroGoesAndLeavingTheStateRestoresTheSpeed) {
    {
        CinematicApp test;
        test.end_with_death();
        test.die();
        test.app.update();
        EXPECT_NEAR(test.speed(), 0.2, 1e-6);
        // The hero goes in the middle of the slow motion, so the speed has to come back at once,
        // without waiting for the camera move to end.
        test.world().despawn(test.hero);
        test.app.update();
        EXPECT_EQ(test.logs.count(engine::log::Level::Warn, "Final hero disappeared during the game-over cinematic"), 1u);
        EXPECT_EQ(test.speed(), 1.0);
    }
    {
        CinematicApp test;
        test.end_with_death();
        test.die();
        test.app.update();
        // Leaves while the world is still slowed: the exit must remove the resource and restore
        // the speed, or Home would run in slow motion.
        test.go_to(GameState::Home);
        EXPECT_FALSE(test.world().has_resource<FinalDeathCinematic>());
        EXPECT_EQ(test.speed(), 1.0);
    }
}

}  // namespace
}  // namespace velmorin::game_state::game_over
