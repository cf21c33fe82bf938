/*
 * Drives small apps frame by frame to check how network losses change the game state, what leaving
 * a state despawns, and how the game-state plugin starts up and orders its systems. The network
 * cases run one system over a bare app, so a request shows as pending after one update and as the
 * current state after the next. The plugin cases share a helper that installs the plugins in a set
 * order; they then either run frames or only inspect the Update schedule. The start-up case points
 * the user configuration folder at a temporary directory before it builds the app.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/defaults/file_loaders.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "state_test_assets_embedded.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/plugin.hpp"
#include "game_state/state_systems.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"

using namespace engine;
using namespace velmorin;
using namespace velmorin::game_state;
using network::NetworkStatusEvent;

namespace {
struct Fixture {
    App app;
    explicit Fixture(GameState initial) {
        app.add_plugin(MinimalPlugins{});
        app.init_state(initial);
        app.add_systems(Update, handle_network_status);
        // This frame runs before any message is written, so what a case observes later comes from
        // its own messages and not from start-up.
        app.update();
    }
    GameState state() { return app.world().resource<State<GameState>>().current; }
    // Empty when no change is asked for. A request made during Update stays readable here until
    // the next frame applies it.
    std::optional<GameState> pending() { return app.world().resource<NextState<GameState>>().pending; }
};
}  // namespace

TEST(HandleNetworkStatus, StateTable) {
    struct Case {
        GameState from;
        int events;
        std::optional<GameState> request;
    };
    // Matchmaking and a running battle each turn a loss into their own failure state, while the
    // other screens listed stay where they are. The second row sends two losses in one frame and
    // still expects a single request.
    const Case cases[] = {
        {GameState::MatchMaking, 1, GameState::ServerUnavailable},
        {GameState::MatchMaking, 2, GameState::ServerUnavailable},
        {GameState::Playing, 1, GameState::GameOverAborted},
        {GameState::Home, 1, std::nullopt},
        {GameState::GameOverDefeat, 1, std::nullopt},
        {GameState::ServerUnavailable, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(to_string(c.from)));
        Fixture f(c.from);
        // Created after the fixture, so the counts below cover only the frames of this case.
        log::CaptureLogs logs;
        for (int i = 0; i < c.events; ++i) f.app.world().write_message(NetworkStatusEvent::Lost);
        f.app.update();
        // The handler runs after the frame's transition step, so its request is still waiting here
        // and takes effect in the second update.
        EXPECT_EQ(f.pending(), c.request);
        // Ignored events are logged once per message: Home with one loss expects 1, while
        // MatchMaking with two expects 0, because the second loss must pass silently too.
        EXPECT_EQ(logs.count("Ignoring network event"), c.request ? 0u : std::size_t(c.events));
        f.app.update();
        EXPECT_EQ(f.state(), c.request.value_or(c.from));
    }
}

TEST(HandleNetworkStatus, APendingRequestStands) {
    Fixture f(GameState::MatchMaking);
    f.app.world().resource<NextState<GameState>>().set(GameState::Home);
    f.app.world().write_message(NetworkStatusEvent::ConnectFailed);
    // Set before the update stage: the status event is passed over.
    f.app.add_systems(PreUpdate, [](ResMut<NextState<GameState>> next) { next->set(GameState::Home); });
    f.app.update();
    // The second frame would apply any request the handler had put in place of Home, so the check
    // on the state covers that as well.
    f.app.update();
    EXPECT_EQ(f.state(), GameState::Home);
}

TEST(RemoveState, SparesNamedObserversEngineEntitiesAndTheMenuScene) {
    App app;
    app.init_state(GameState::Home);
    app.add_systems(OnExit{GameState::Home}, remove_state);
    World& w = app.world();
    Entity screen = w.spawn();
    Entity screen_child = w.spawn(Parent{screen});
    Entity named = w.spawn(Name("menu background"));
    Entity named_child = w.spawn(Parent{named});  // bears no name: despawned on its own
    Entity window = w.spawn(EngineOwned{});
    Entity scene = w.spawn(MenuScene{});
    // Neither the hero nor its part carries a marker; the scene above them protects the whole
    // subtree. A named parent gives no such shelter, as named_child shows.
    Entity hero = w.spawn(Parent{scene});
    Entity hero_part = w.spawn(Parent{hero});
    // A named entity under a doomed parent still goes with it.
    Entity doomed_parent = w.spawn();
    Entity named_under_doomed = w.spawn(Name("x"), Parent{doomed_parent});
    app.update();
    w.resource<NextState<GameState>>().set(GameState::Squads);
    app.update();
    for (Entity gone : {screen, screen_child, named_child, doomed_parent, named_under_doomed})
        EXPECT_FALSE(w.is_alive(gone)) << to_string(gone);
    for (Entity kept : {named, window, scene, hero, hero_part}) EXPECT_TRUE(w.is_alive(kept)) << to_string(kept);
}

namespace {

// The state machine with every screen, on the test's embedded assets.
void add_the_game_states(App& app) {
    app.add_plugin(MinimalPlugins{});
    // The embedded table is in place before AssetPlugin is added, and the game states come last,
    // on top of all the others.
    app.insert_resource(EmbeddedSource{{state_test_assets_embedded_table()}});
    app.add_plugin(AssetPlugin{});
    app.add_plugin(engine::AudioPlugin{});
    app.add_plugin(FileLoadersPlugin{});
    app.add_plugin(GltfPlugin{});
    app.add_plugin(velmorin::game_state::GameStatePlugin{});
}

}  // namespace

TEST(GameStatePlugin, StartsInUpdatingGoesOnToLoadingAndReadsTheUserFiles) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/velmorin-state-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Set before the app exists, so a lookup of the configuration folder finds the temporary one
    // and leaves the real user's files alone.
    setenv("XDG_CONFIG_HOME", folder, 1);
    {
        // The inner scope destroys the app before its folder is removed.
        App app;
        add_the_game_states(app);
        EXPECT_EQ(app.world().resource<State<GameState>>().current, GameState::Updating);
        EXPECT_FALSE(app.world().resource<velmorin::game_state::common::SquadsResource>().is_loaded);
        // Without an update service the worker answers at once, read in the first frame's update.
        app.update();
        // The answer arrives in this frame's Update, after the transition step, so Loading shows
        // only one frame later.
        EXPECT_EQ(app.world().resource<State<GameState>>().current, GameState::Updating);
        app.update();
        EXPECT_EQ(app.world().resource<State<GameState>>().current, GameState::Loading);
        EXPECT_TRUE(app.world().resource<velmorin::game_state::common::SquadsResource>().is_loaded);
    }
    std::filesystem::remove_all(folder);
    unsetenv("XDG_CONFIG_HOME");
}

// Systems with no edge between them run in the order their plugins registered them: the battle's
// and the game-over screens' come before the editing screens'.
TEST(GameStatePlugin, RegistersTheScreensInTheirFixedOrder) {
    App app;
    add_the_game_states(app);
    const std::vector<std::string> names = app.schedules().get_or_create(Update).ordered_names();
    // Matches by suffix, since the names carry their enclosing namespaces. A missing system is
    // reported and then gets the position past the last name, so the remaining comparisons still
    // run.
    const auto position = [&](std::string_view system) {
        const auto found = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& name) { return name.ends_with(system); });
        EXPECT_NE(found, names.end()) << system;
        return found - names.begin();
    };
    // Systems whose symbol the program does not export carry no name; these do.
    const std::vector<std::string_view> in_order{
        "home::handle_home_interaction",          "match_making::handle_cancel",
        "three_d::spawn_character",               "game_over::handle_game_over_interactions",
        "squads::handle_squads_interaction",      "squad_edition::handle_squad_edition_interaction",
        "input_text::handle_input_text_interaction"};
    // Comparing neighbours is enough: the order is transitive, so six comparisons settle all seven
    // names.
    for (std::size_t k = 1; k < in_order.size(); ++k)
        EXPECT_LT(position(in_order[k - 1]), position(in_order[k])) << in_order[k - 1] << " then " << in_order[k];
}

TEST(GameStatePlugin, RunsTheTourAfterTheBattlesRemovals) {
    App app;
    add_the_game_states(app);
    Schedule& update = app.schedules().get_or_create(Update);
    const auto tour_systems = std::ranges::count_if(update.scheduled_systems(), [](const ScheduledSystem& system) {
        return std::ranges::find(system.sets, "TutorialSet::0") != system.sets.end();
    });
    // Adding a system to the tour's set, or taking one out, changes this count.
    EXPECT_EQ(tour_systems, 7);
    const std::vector<ScheduledSet> sets = update.scheduled_sets();
    const auto tour = std::ranges::find(sets, "TutorialSet::0", &ScheduledSet::name);
    // Stops the test here when the set is absent, because the iterator is dereferenced next.
    ASSERT_NE(tour, sets.end());
    // Checks the edge between the sets and not the positions of single systems, so it covers every
    // member of the tour's set.
    EXPECT_NE(std::ranges::find(tour->after, "Playing3dSet::1"), tour->after.end());
}
