// The backdrop: its tree, its motion as a pure function of the clock, and
// which of its layers each state shows.
#include "menu_background/background.hpp"
#include "menu_background/plugin.hpp"

#include "game_state/common/assets_resource.hpp"
#include "game_state/game_over/plugin.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/state_systems.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmorin::menu_background {
namespace {

using engine::Entity;

// Runs the backdrop in headless apps on a manual clock and compares its nodes with the pure motion
// functions and with the visibility expected in each state. BackgroundApp and MatchApp both find
// the tree by its MenuBackground marker and change state through NextState, which takes effect in
// the following update. BackgroundApp registers remove_state on the exit of every state, so the
// tree has to outlive each of them. MatchApp registers it for Loading and Home and lets
// GameOverPlugin bring its own clean-up. Tests index the children by position, so the order of
// gradient, orbs and sparks matters to them.
struct BackgroundApp {
    engine::App app;
    explicit BackgroundApp(int frame_ms = 100) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(frame_ms)));
        app.init_state(GameState::Loading);
        app.add_plugin(MenuBackgroundPlugin{});
        // The per-screen clean-up, as the screens register it.
        for (std::size_t i = 0; i < game_state::game_state_count; ++i)
            app.add_systems(engine::OnExit{GameState(i)}, game_state::remove_state);
        // Tests read the tree straight after construction, so one frame has to run here first.
        app.update();
    }
    engine::World& world() { return app.world(); }
    Entity root() {
        for (Entity e : world().entities())
            if (world().has<MenuBackground>(e)) return e;
        // Stands for "no backdrop found". children() dereferences what it gets, so it needs the
        // tree to exist.
        return Entity::placeholder();
    }
    const engine::Children& children() { return *world().get<engine::Children>(root()); }
    void go(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
};

TEST(MenuBackgroundTree, FiftyOneNamedNodesUnderEverythingElse) {
    BackgroundApp b;
    engine::World& w = b.world();
    const Entity root = b.root();
    EXPECT_EQ(w.get<engine::Name>(root)->value, "menu_background");
    EXPECT_EQ(w.get<engine::GlobalZIndex>(root)->value, -100);
    EXPECT_EQ(w.get<engine::Node>(root)->overflow, engine::Overflow::clip());
    const engine::Children& children = b.children();
    // One gradient, nine orbs, forty sparks, in that order: index 0, then 1 to 9, then 10 to 49. A
    // wrong count stops the test here, because the indexing below relies on it.
    ASSERT_EQ(children.size(), 1u + 9u + 40u);
    EXPECT_EQ(w.get<engine::Name>(children[0])->value, "menu_background_base");
    const engine::LinearGradient& base = *w.get<engine::Gradient>(children[0])->linear;
    EXPECT_EQ(base.angle_degrees, 160.0f);
    ASSERT_EQ(base.stops.size(), 3u);
    EXPECT_EQ(base.stops[1].position, engine::percent(55.0f));
    for (std::size_t i = 1; i <= 9; ++i) {
        EXPECT_EQ(w.get<engine::Name>(children[i])->value, "menu_background_orb");
        const engine::Node& node = *w.get<engine::Node>(children[i]);
        EXPECT_GE(node.width.value, 220.0f);
        EXPECT_LT(node.width.value, 600.0f);
        // A negative margin of half the width centres the orb on its left position: a width of 400
        // gives a margin of -200.
        EXPECT_EQ(node.margin.left.value, -node.width.value / 2.0f);
        const auto& stops = w.get<engine::Gradient>(children[i])->radial->stops;
        ASSERT_EQ(stops.size(), 2u);
        // The outer stop is transparent but keeps the tint's red, so the orb fades out without
        // shifting towards another colour.
        EXPECT_EQ(stops[1].color.a, 0.0f);
        EXPECT_EQ(stops[1].color.r, w.get<Orb>(children[i])->tint.r);
    }
    EXPECT_EQ(w.get<Orb>(children[5])->tint, w.get<Orb>(children[1])->tint);  // the palette repeats every four
    for (std::size_t j = 10; j < children.size(); ++j) {
        EXPECT_EQ(w.get<engine::Name>(children[j])->value, "menu_background_spark");
        const float size = w.get<engine::Node>(children[j])->width.value;
        EXPECT_GE(size, 2.0f);
        EXPECT_LT(size, 6.0f);
        const float seed = w.get<Spark>(children[j])->seed;
        EXPECT_GE(seed, 0.0f);
        EXPECT_LT(seed, 100.0f);
    }
}

TEST(MenuBackgroundMotion, ThePictureDependsOnTheClockAloneAndStaysInItsRanges) {
    // Ten frames of 100 ms and a hundred of 10 ms reach the same time and the same picture.
    BackgroundApp coarse(100), fine(10);
    for (int i = 0; i < 10; ++i) coarse.app.update();
    for (int i = 0; i < 100; ++i) fine.app.update();
    const float t = coarse.world().resource<engine::Time>().elapsed_secs();
    // The frame run inside the constructor must not add to the clock. If it did, the two apps
    // would stand at 1.1 s and 1.01 s here instead of both at 1 s.
    ASSERT_NEAR(fine.world().resource<engine::Time>().elapsed_secs(), t, 1e-4f);
    const engine::Children& a = coarse.children();
    const engine::Children& b = fine.children();
    // Starts after the gradient at index 0, so the orbs and sparks are what is compared.
    for (std::size_t i = 1; i < a.size(); ++i) {
        const engine::Node& na = *coarse.world().get<engine::Node>(a[i]);
        const engine::Node& nb = *fine.world().get<engine::Node>(b[i]);
        // Motion added up frame by frame would drift apart between 10 and 100 steps; positions
        // worked out from the clock agree within rounding.
        EXPECT_NEAR(na.left.value, nb.left.value, 1e-2f);
        EXPECT_NEAR(na.top.value, nb.top.value, 1e-2f);
        EXPECT_EQ(na.left.unit, engine::ValUnit::Percent);
    }
    const Orb& orb = *coarse.world().get<Orb>(a[1]);
    // Ties the node to the pure function: the same phase and time must give the position the
    // system wrote.
    const glm::vec2 expected = orb_offsets(orb.drift_phase, t);
    EXPECT_FLOAT_EQ(coarse.world().get<engine::Node>(a[1])->left.value, expected.x);
    EXPECT_NEAR(coarse.world().get<engine::Gradient>(a[1])->radial->stops[0].color.a, orb_alpha(orb, t), 1e-6f);

    // Samples about 274 moments over 2000 s, so the ranges are checked far beyond the short run
    // above.
    for (float time = 0.0f; time < 2000.0f; time += 7.3f) {
        for (int i = 0; i < orb_count; ++i) {
            const glm::vec2 o = orb_offsets(orb_drift_phase(i), time);
            ASSERT_GE(o.x, -10.0f);
            ASSERT_LE(o.y, 110.0f);
            const float alpha = orb_alpha(Orb{orb_tint(i), orb_drift_phase(i)}, time);
            // An orb pulses between half of its tint's alpha and the full value; the 1e-6 allows
            // for float rounding.
            ASSERT_GE(alpha, orb_tint(i).a * 0.5f - 1e-6f);
            ASSERT_LE(alpha, orb_tint(i).a + 1e-6f);
        }
    }
}

TEST(MenuBackgroundMotion, SparksRiseAndWrapWhileInvisible) {
    for (int j = 0; j < spark_count; ++j) {
        const float s = spark_seed(j);
        // The fraction of the seed is where the spark starts on its way up. A seed of 37.25 gives
        // 0.25, so at time 0 the spark is at 105 - 27.5 = 77.5 percent with an alpha of 0.35 *
        // sin(pi / 4), about 0.247.
        const float start = s - std::trunc(s);
        EXPECT_NEAR(spark_offsets(s, 0.0f).y, 105.0f - 110.0f * start, 1e-3f);
        EXPECT_NEAR(spark_alpha(s, 0.0f), 0.35f * std::sin(std::numbers::pi_v<float> * start), 1e-5f);
    }
    // Seed 0 rises for 25 s: just above the top edge before the wrap, below the bottom after it.
    const glm::vec2 before = spark_offsets(0.0f, 24.99f);
    const glm::vec2 after = spark_offsets(0.0f, 25.01f);
    // At 24.99 s the spark has done 0.9996 of its way, which is 105 - 109.956 = -4.956. At 25.01 s
    // it has done 0.0004 of the next one and is back at 104.956.
    EXPECT_LT(before.y, -4.9f);
    EXPECT_GT(after.y, 104.9f);
    // The sine is close to 0 at both ends of the way, so the jump from top to bottom can't be
    // seen.
    EXPECT_LT(spark_alpha(0.0f, 24.99f), 0.01f);
    EXPECT_LT(spark_alpha(0.0f, 25.01f), 0.01f);
    EXPECT_NEAR(spark_alpha(0.0f, 12.5f), 0.35f, 1e-4f);  // brightest half way up
}

TEST(MenuBackgroundVisibility, FollowsTheStateAndSurvivesEveryCleanUp) {
    BackgroundApp b;
    // Taken before the first state change. The count must stay the same through every exit, which
    // catches a removed tree as well as leftovers.
    const std::size_t entities = b.world().entities().size();
    for (std::size_t i = 0; i < game_state::game_state_count; ++i) {
        const auto state = GameState(i);
        b.go(state);
        // go() has already run the frame of the change; this one lets later reactions settle
        // before the visibility is read.
        b.app.update();
        // In these states the opaque gradient has to give way to the 3D stage, while the orbs and
        // sparks stay.
        const bool menu_scene = state == GameState::MatchMaking || state == GameState::Home ||
                                state == GameState::Squads || state == GameState::SquadEdition ||
                                state == GameState::HeroEdition;
        // The battle stands behind the screens of a match's end as it does while it is played.
        const bool battle = state == GameState::Playing || state == GameState::GameOverVictory ||
                            state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
        const auto root = *b.world().get<engine::NodeVisibility>(b.root());
        const auto base = *b.world().get<engine::NodeVisibility>(b.children()[0]);
        // Hiding the root is enough to hide the nodes that inherit from it.
        EXPECT_EQ(root, battle ? engine::NodeVisibility::Hidden : engine::NodeVisibility::Inherited)
            << to_string(state);
        // The comparison and the || bind tighter than the ?:, so Playing or a menu scene means
        // Hidden. After a victory the gradient itself is Inherited, yet it stays out of sight
        // because its root is Hidden.
        EXPECT_EQ(base, state == GameState::Playing || menu_scene ? engine::NodeVisibility::Hidden
                                                                  : engine::NodeVisibility::Inherited)
            << to_string(state);
        EXPECT_EQ(b.world().entities().size(), entities) << to_string(state);
    }
}

// The menu screens' tear-down stands in for theirs; the screens after a match are the real ones, with the
// clearing of the battle interface on entry and the clean-up on exit.
struct MatchApp {
    engine::App app;
    MatchApp() {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(100)));
        app.init_state(GameState::Loading);
        app.world().insert_resource(game_state::common::AssetsResource{});
        // No battle plugin is added here, so the order of its two sets is declared by hand.
        app.configure_sets(engine::Update, engine::chain(game_state::playing::three_d::Playing3dSet::First,
                                                         game_state::playing::three_d::Playing3dSet::Last));
        app.add_plugin(MenuBackgroundPlugin{});
        app.add_plugin(game_state::game_over::GameOverPlugin{});
        for (GameState menu : {GameState::Loading, GameState::Home})
            app.add_systems(engine::OnExit{menu}, game_state::remove_state);
        app.update();
    }
    engine::World& world() { return app.world(); }
    // Runs two frames: the first applies the change, the second lets systems see the new state.
    void go(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
        app.update();
    }
    // Lists the root first and then its children in order, so indices are one higher than in
    // children(): 0 is the root, 1 the gradient, 2 to 10 the orbs, 11 to 50 the sparks.
    std::vector<Entity> tree() {
        std::vector<Entity> found;
        for (Entity e : world().entities())
            if (world().has<MenuBackground>(e)) {
                found.push_back(e);
                for (Entity child : *world().get<engine::Children>(e)) found.push_back(child);
            }
        return found;
    }
    engine::NodeVisibility visibility(Entity e) { return *world().get<engine::NodeVisibility>(e); }
};

TEST(MenuBackgroundAfterAMatch, EveryEndLeadsHomeToTheSameBackdropAndItHidesOnlyOverTheBattle) {
    struct Case {
        GameState before_end;  // where the end comes from
        GameState end;
        bool shown_at_the_end;  // the battle stands behind the banner of a match's end
    };
    // Each case gets a fresh app, so one ending can't influence the next.
    for (Case c : {Case{GameState::Playing, GameState::GameOverVictory, false},
                   Case{GameState::Playing, GameState::GameOverDefeat, false},
                   Case{GameState::Playing, GameState::GameOverAborted, false},
                   Case{GameState::MatchMaking, GameState::ServerUnavailable, true}}) {
        SCOPED_TRACE(to_string(c.end));
        MatchApp m;
        m.go(GameState::Home);
        const std::vector<Entity> home = m.tree();
        ASSERT_EQ(home.size(), 1u + 1u + 9u + 40u);
        m.go(GameState::MatchMaking);
        m.go(c.before_end);
        m.go(c.end);
        // Compares entity by entity and in order, so a second tree or a missing node fails as
        // well.
        ASSERT_EQ(m.tree(), home);
        // ServerUnavailable is reached from MatchMaking with no battle behind it, so the backdrop
        // must show there.
        EXPECT_EQ(m.visibility(home[0]),
                  c.shown_at_the_end ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden);

        m.go(GameState::Home);
        ASSERT_EQ(m.tree(), home) << "the backdrop built at start-up is the one Home shows";
        EXPECT_EQ(m.visibility(home[0]), engine::NodeVisibility::Inherited);
        EXPECT_EQ(m.visibility(home[1]), engine::NodeVisibility::Hidden);  // the gradient gives way to the stage
        // The first orb. Its position is copied so that it can be compared after one more frame.
        const float left = m.world().get<engine::Node>(home[2])->left.value;
        m.app.update();
        EXPECT_NE(m.world().get<engine::Node>(home[2])->left.value, left) << "the orbs drift again";
    }
}

}  // namespace
}  // namespace velmorin::menu_background
