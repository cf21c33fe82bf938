// A match from the pairing on, against a loopback server: the answer leads to
// the battle, which asks for the board, builds it and spawns the characters
// the server reports; bad spawns are skipped.
#include "battle_testing.hpp"

#include "game_state/match_making/plugin.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/camera.hpp"
#include "game_state/state_systems.hpp"
#include "loopback_peer.hpp"
#include "model/model_json.hpp"

#include <gtest/gtest.h>

namespace velmorin::battle_testing {
namespace {

using namespace std::chrono_literals;
using model::NetworkServerResponse;

// Plays the server's side of one match by hand: the test sends JSON messages through a loopback
// peer and steps the app frame by frame until the world shows the expected result. The messages go
// out in the order pairing, board, then spawns, and each stage waits for the one before it to
// show, either in the game state or in what the client sends back. Everything is checked on the
// one world the plugins share, by counting entities with a given component.
std::string json_of(const NetworkServerResponse& response) { return model::json::encode_text(response); }

model::Player player(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.name = "p";
    out.order = order;
    return out;
}

// Carries no owner, so whose hero it is has to come from the turn in force when the message is
// applied.
NetworkServerResponse spawn(std::string id, model::BoardPosition cell) {
    model::Hero hero;
    hero.class_ = model::HeroClass::Bowman;
    return NetworkServerResponse{NetworkServerResponse::SpawnCharacter{hero, std::move(id), cell, 100, 0, {}}};
}

TEST(MatchStart, ThePairingLeadsToABoardAndItsCharacters) {
    network::Peer peer;
    engine::log::CaptureLogs logs;
    engine::App app;
    app.add_plugin(engine::MinimalPlugins{});
    // Each update advances the clock by a fixed 16 ms, so the result does not hang on how fast the
    // machine runs.
    app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    app.init_state(GameState::Home);
    engine::World& w = app.world();
    w.init_resource<engine::Assets<engine::Mesh>>();
    w.init_resource<engine::Assets<engine::Image>>();
    w.init_resource<engine::Assets<engine::StandardMaterial>>();
    w.init_resource<engine::Assets<engine::AnimationClip>>();
    w.init_resource<engine::Assets<engine::AnimationGraph>>();
    w.insert_resource(numbered_assets());
    w.insert_resource(common::SquadsResource{});
    app.add_plugin(network::NetworkPlugin{"127.0.0.1", peer.port()});
    app.add_systems(engine::Update, handle_network_status);
    app.add_plugin(match_making::MatchMakingPlugin{});
    app.add_plugin(Playing3dPlugin{});
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<playing::setup_cameras>());
    app.update();

    w.resource_mut<engine::NextState<GameState>>()->set(GameState::MatchMaking);
    app.update();
    ASSERT_TRUE(peer.accept());
    const std::string my_id = w.resource<match_making::MyPlayerId>().id;
    auto state = [&] { return w.resource<engine::State<GameState>>().current; };
    auto run_until = [&](const std::function<bool()>& done) { return network::run_frames_until(app, done); };

    // The pairing must name the id this client holds, read from the world above, for it to tell
    // itself from "other".
    peer.send(json_of(NetworkServerResponse{NetworkServerResponse::FindOpponent{{player(my_id, 0), player("other", 1)}}}));
    ASSERT_TRUE(run_until([&] { return state() == GameState::Playing; }));

    std::string asked;
    ASSERT_TRUE(run_until([&] {
        // Text is gathered across calls because a stream may deliver one message in several
        // pieces.
        asked += peer.receive(4096, 1ms);
        return asked.find(R"("NewBoard")") != std::string::npos;
    })) << asked;
    ASSERT_EQ(BattleApp::count_with<engine::Camera3d>(w), 1u);

    peer.send(json_of(NetworkServerResponse{board_of(16, 16, {{5, 3}})}));
    peer.send(json_of(spawn("m1", {0, 0})));
    peer.send(json_of(spawn("m2", {1, 0})));
    // Columns run from 0 to 15 on a 16 by 16 board, so x = 16 is one past the edge: five spawns
    // are sent and four characters expected.
    peer.send(json_of(spawn("nowhere", {16, 0})));
    // Passing the turn here makes o1 and o2 the opponent's, while m1 and m2 came before it.
    peer.send(json_of(NetworkServerResponse{NetworkServerResponse::EndTurn{"other", 0, {}}}));
    peer.send(json_of(spawn("o1", {15, 15})));
    peer.send(json_of(spawn("o2", {14, 15})));
    // The bad spawn is sent before o1 and o2, so its warning is already logged once the fourth
    // character stands.
    ASSERT_TRUE(run_until([&] { return BattleApp::count_with<CharacterComponent>(w) == 4; }));
    app.update();
    // 16 × 16 = 256 tiles, with the single listed cell (5, 3) giving the one occulting cell.
    EXPECT_EQ(BattleApp::count_with<CellColorState>(w), 256u);
    EXPECT_EQ(BattleApp::count_with<OccultingCell>(w), 1u);
    EXPECT_EQ(BattleApp::count_with<common::Enemy>(w), 1u + 2u) << "the opponent and its two characters";
    EXPECT_EQ(logs.count(engine::log::Level::Warn, "no tile at (16, 0)"), 1u);
    EXPECT_EQ(state(), GameState::Playing);
}

}  // namespace
}  // namespace velmorin::battle_testing
