// Match making against a loopback server: what it sends, in which order, and
// what it makes of the server's pairing.

#include "game_state/match_making/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/players.hpp"
#include "game_state/state_systems.hpp"
#include "loopback_peer.hpp"
#include "model/model_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <regex>
#include <thread>

namespace velmorin::game_state::match_making {
namespace {

using namespace std::chrono_literals;
using common::Enemy;
using common::Gold;
using common::PlayerComponent;
using model::HeroClass;
using network::Peer;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// The fields other than class and name keep the defaults of model::Hero, so a squad built here
// twice encodes to the same JSON.
model::Hero hero_of(HeroClass hero_class, std::string name) {
    model::Hero hero;
    hero.class_ = hero_class;
    hero.name = std::move(name);
    return hero;
}

// The selected squad is index 1, not 0, so a request that merely took the first squad would carry
// the Ghost and fail the comparison. Its three heroes differ in class and name, which makes their
// order visible in the JSON.
common::SquadsResource three_heroes() {
    common::SquadsResource squads;
    squads.squads = {
        {"Other", {hero_of(HeroClass::Ghost, "g")}},
        {"Trio", {hero_of(HeroClass::Wizard, "a"), hero_of(HeroClass::Troll, "b"), hero_of(HeroClass::Druid, "c")}}};
    squads.selected = 1;
    return squads;
}

std::string json_of(const model::NetworkClientRequest& request) { return model::json::encode_text(request); }

// The log capture is declared before the app, so it is in place when the app is built and is still
// there when the app is destroyed, members being destroyed in reverse order.
struct MatchMakingApp {
    engine::log::CaptureLogs logs;
    engine::App app;

    // The closing update settles the app in Home, so that a later go_to() is a real transition
    // into match making. The port is that of a Peer, which must have been made first.
    MatchMakingApp(std::uint16_t port, std::uint8_t stage, common::SquadsResource squads = three_heroes()) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
        app.init_state(GameState::Home);
        app.insert_resource(std::move(squads));
        // The stage decides which request goes out: the tests here expect FindOpponent at 15 and
        // StartTutorial at 3 and 4.
        app.insert_resource(common::Tutorial{stage});
        app.add_plugin(network::NetworkPlugin{"127.0.0.1", port});
        app.add_systems(engine::Update, handle_network_status);
        app.add_plugin(MatchMakingPlugin{});
        app.update();
    }
    engine::World& world() { return app.world(); }
    GameState state() { return world().resource<engine::State<GameState>>().current; }
    // The state set here is only pending until the update applies it. After that one frame the
    // enter systems have run, so my_id() and the interface can be read at once.
    void go_to(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    // Looking at the network for an assertion must not mark the resource as changed, or systems
    // watching for changes could react to the test itself.
    network::Network& network() { return world().resource_mut<network::Network>().bypass_change_detection(); }
    // Call it only while match making is on, since the resource is gone after a cancel or a
    // pairing. The id is returned by value, so a copy taken earlier outlives it.
    std::string my_id() { return world().resource<MyPlayerId>().id; }
    // One update lets the plugin react to the press. The return to Home shows one update later,
    // which is why the tests run another frame before checking the state. A failed ASSERT here
    // leaves this helper, not the calling test.
    void press_cancel() {
        auto buttons = entities_with<CancelButton>(world());
        ASSERT_EQ(buttons.size(), 1u);
        set_interaction(world(), buttons[0], engine::Interaction::Pressed);
        app.update();
    }
    bool run_until(const std::function<bool()>& done) { return network::run_frames_until(app, done); }
    // Frames run while the peer waits for bytes, so that queued requests go out.
    std::string receive(Peer& peer, std::size_t count) {
        std::string got;
        // The result is not checked: if the wait ends early, the shorter string fails the caller's
        // comparison and shows what did arrive.
        run_until([&] {
            // Asks for no more than the bytes still missing, so whatever follows the expected
            // request stays in the stream for the next read. The short wait keeps the frames
            // turning.
            got += peer.receive(count - got.size(), 1ms);
            return got.size() >= count;
        });
        return got;
    }
};

TEST(MatchMaking, SendsTheSelectedSquadWithANewIdAndCancelFollowsIt) {
    Peer peer;
    MatchMakingApp test(peer.port(), 15);
    test.go_to(GameState::MatchMaking);
    // Kept as a copy because cancelling removes the resource, and the id is needed for the
    // expected text and to compare with the second one.
    const std::string id = test.my_id();
    // The shape of a random (version 4) UUID: the third group starts with 4, the fourth with 8, 9,
    // a or b.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    // Cancelled at once, most likely before the connection is up: both go, in order.
    test.press_cancel();
    ASSERT_TRUE(peer.accept());
    // The two requests follow each other with no separator, the cancel as a bare JSON string. The
    // player's name is the first eight characters of the id.
    const std::string expected =
        json_of(model::NetworkClientRequest::FindOpponent{id, id.substr(0, 8), three_heroes().squads[1].squad}) +
        R"("CancelFindOpponent")";
    EXPECT_EQ(test.receive(peer, expected.size()), expected);
    // The heroes of the selected squad, in order, without the squad's name.
    EXPECT_LT(expected.find(R"({"class":"Wizard")"), expected.find(R"({"class":"Druid")"));
    EXPECT_EQ(expected.find("Trio"), std::string::npos);

    // The cancel asked for Home during the previous frame; this one applies it and takes the
    // interface down.
    test.app.update();
    EXPECT_EQ(test.state(), GameState::Home);
    EXPECT_TRUE(test.network().is_connected());  // left open after a cancel
    EXPECT_FALSE(test.world().has_resource<MyPlayerId>());
    EXPECT_TRUE(entities_with<MatchMakingUi>(test.world()).empty());

    // Playing again replaces that connection and draws a new id.
    test.go_to(GameState::MatchMaking);
    EXPECT_NE(test.my_id(), id);
    // The old connection has to end before the peer drops it and accepts the next, or the second
    // request would be awaited on the wrong stream.
    EXPECT_TRUE(peer.sees_end_of_stream());
    peer.close_client();
    ASSERT_TRUE(peer.accept());
    const std::string again = json_of(model::NetworkClientRequest::FindOpponent{test.my_id(), test.my_id().substr(0, 8),
                                                                                three_heroes().squads[1].squad});
    EXPECT_EQ(test.receive(peer, again.size()), again);
}

TEST(MatchMaking, PracticeBattleAsksForTheTutorialAndCancelCloses) {
    for (std::uint8_t stage : {3, 4}) {
        SCOPED_TRACE(int(stage));
        Peer peer;
        // No squad exists at all, so the tutorial request must be made without looking up the
        // selected one.
        MatchMakingApp test(peer.port(), stage, common::SquadsResource{.squads = {}});
        test.go_to(GameState::MatchMaking);
        ASSERT_TRUE(peer.accept());
        const std::string expected = R"({"StartTutorial":")" + test.my_id() + R"("})";
        EXPECT_EQ(test.receive(peer, expected.size()), expected);
        ASSERT_TRUE(test.network().is_connected());
        // Unlike the search for an opponent, cancelling here sends no CancelFindOpponent but
        // closes the connection, already in the frame of the press.
        test.press_cancel();
        EXPECT_TRUE(peer.sees_end_of_stream());  // nothing more was sent
        EXPECT_FALSE(test.network().is_connected());
        test.app.update();
        EXPECT_EQ(test.state(), GameState::Home);
    }
}

TEST(MatchMaking, ShowsTheSearchAndTurnsTheCircleWithTheClock) {
    Peer peer;
    MatchMakingApp test(peer.port(), 15);
    test.go_to(GameState::MatchMaking);
    auto roots = entities_with<MatchMakingUi>(test.world());
    ASSERT_EQ(roots.size(), 2u);  // the camera and the root
    std::string texts;
    // The texts of both roots are joined, so the test need not know which of them is the camera.
    for (engine::Entity root : roots) texts += text_under(test.world(), root);
    EXPECT_EQ(texts, "Searching for an opponent...|Cancel");
    auto spinners = entities_with<Spinner>(test.world());
    ASSERT_EQ(spinners.size(), 1u);
    for (int i = 0; i < 10; ++i) test.app.update();
    const double elapsed = test.world().resource<engine::Time>().elapsed_secs_f64();
    // The circle turns 5 radians a second and wraps at a full turn. Ten frames of 16 ms are 0.16
    // s, so these alone turn it by 0.8 radians.
    const float expected = static_cast<float>(std::fmod(5.0 * elapsed, 2.0 * std::numbers::pi));
    EXPECT_NEAR(test.world().get<engine::UiTransform>(spinners[0])->rotation_radians, expected, 1e-4f);
    // Guards against a clock that stands still, where an angle of zero would match an expected
    // zero.
    EXPECT_GT(expected, 0.5f);
}

TEST(MatchMaking, UnreachableServerLeadsToServerUnavailable) {
    std::uint16_t closed_port = 0;
    {
        // The peer is destroyed at the end of this block, which leaves a port number where nothing
        // listens any more.
        Peer gone;
        closed_port = gone.port();
    }
    MatchMakingApp test(closed_port, 15);
    test.go_to(GameState::MatchMaking);
    ASSERT_TRUE(test.run_until([&] { return test.state() == GameState::ServerUnavailable; }));
    EXPECT_TRUE(entities_with<MatchMakingUi>(test.world()).empty());
}

model::Player player(std::string id, std::uint32_t gold) {
    return model::Player{
        .id = std::move(id), .name = "n", .squad = {}, .gold = gold, .order = 0, .current_gold_increment = 1};
}

TEST(SpawnPlayer, MakesBothPlayersAndMarksTheOpponent) {
    Peer peer;
    MatchMakingApp test(peer.port(), 15);
    test.go_to(GameState::MatchMaking);
    ASSERT_TRUE(peer.accept());
    // Our player second: the opponent first gets the marker.
    const std::vector<model::Player> players = {player("them", 7), player(test.my_id(), 9)};
    peer.send(
        model::json::encode_text(model::NetworkServerResponse{model::NetworkServerResponse::FindOpponent{players}}));
    ASSERT_TRUE(test.run_until([&] { return test.state() == GameState::Playing; }));
    auto spawned = entities_with<PlayerComponent>(test.world());
    ASSERT_EQ(spawned.size(), 2u);
    // Entities are compared by position, so this also checks that the players are spawned in the
    // server's order.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(test.world().get<PlayerComponent>(spawned[i])->player, players[i]);
        EXPECT_EQ(test.world().get<Gold>(spawned[i])->amount, players[i].gold);
        EXPECT_EQ(test.world().get<Enemy>(spawned[i]) != nullptr, i == 0);
    }
    EXPECT_FALSE(test.world().has_resource<MyPlayerId>());
    EXPECT_TRUE(entities_with<MatchMakingUi>(test.world()).empty());
}

TEST(SpawnPlayer, RefusesAPairingTheBattleCannotPlay) {
    const std::string me = "me";  // stands for our id below
    struct Case {
        const char* what;
        std::vector<model::Player> players;
    };
    const Case cases[] = {
        {"no player", {}},
        {"only us", {player(me, 1)}},
        {"three players", {player(me, 1), player("a", 1), player("b", 1)}},
        {"not us", {player("a", 1), player("b", 1)}},
        {"us twice", {player(me, 1), player(me, 1)}},
    };
    // A new peer and app for each case keep the captured logs apart, so exactly one warning is
    // expected every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer;
        MatchMakingApp test(peer.port(), 15);
        test.go_to(GameState::MatchMaking);
        ASSERT_TRUE(peer.accept());
        std::vector<model::Player> players = c.players;
        // The real id is drawn only on entering match making, so the placeholder can be replaced
        // no earlier than here.
        for (model::Player& p : players) {
            if (p.id == me) p.id = test.my_id();
        }
        peer.send(model::json::encode_text(
            model::NetworkServerResponse{model::NetworkServerResponse::FindOpponent{players}}));
        // Waits for any departure from match making, so that a wrongly accepted pairing fails on
        // the state below rather than by running out of frames.
        ASSERT_TRUE(test.run_until([&] { return test.state() != GameState::MatchMaking; }));
        EXPECT_EQ(test.state(), GameState::ServerUnavailable);
        EXPECT_TRUE(entities_with<PlayerComponent>(test.world()).empty());
        EXPECT_EQ(test.logs.count(engine::log::Level::Warn, "Refusing the server's match: "), 1u);
        EXPECT_FALSE(test.network().is_connected());
    }
}

TEST(SpawnPlayer, PassesOverOtherMessages) {
    Peer peer;
    MatchMakingApp test(peer.port(), 15);
    test.go_to(GameState::MatchMaking);
    ASSERT_TRUE(peer.accept());
    peer.send(R"({"PlayerGold":["p1",3]})");
    // The log line proves that the message has arrived and been read; without this wait the checks
    // below could pass before it came in.
    ASSERT_TRUE(test.run_until([&] { return test.logs.contains("PlayerGold"); }));
    // A few more frames give a wrong transition or spawn the time to show.
    for (int i = 0; i < 3; ++i) test.app.update();
    EXPECT_EQ(test.state(), GameState::MatchMaking);
    EXPECT_TRUE(entities_with<PlayerComponent>(test.world()).empty());
}

}  // namespace
}  // namespace velmorin::game_state::match_making
