// The requests a player's presses send to a loopback server: a move for the
// ready current hero in the local turn, a summon for a pending placement.
#include "battle_moves_testing.hpp"

#include "game_state/playing/3d/character_placement.hpp"
#include "loopback_peer.hpp"
#include "model/model_json.hpp"

namespace velmorin::battle_testing {
namespace {

using namespace std::chrono_literals;
using model::NetworkClientRequest;

struct Requests : MovesBattle {
    network::Peer peer;
    std::string received;

    void SetUp() override {
        MovesBattle::SetUp();
        w().insert_resource(network::Network{"127.0.0.1:" + std::to_string(peer.port())});
        w().resource_mut<network::Network>()->connect();
        battle.app.add_systems(engine::PreUpdate, network::network_read);
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(network::run_frames_until(battle.app, [&] { return w().resource<network::Network>().is_connected(); }));
    }
    // What the server got within a few frames.
    std::string asked() {
        for (int k = 0; k < 5; ++k) {
            frame();
            received += peer.receive(4096, 5ms);
        }
        return std::exchange(received, {});
    }
    static std::string json(const NetworkClientRequest& request) { return model::json::encode_text(request); }
};

TEST_F(Requests, APressMovesTheReadyHeroInTheLocalTurnOnly) {
    const engine::Entity hero = put("h", {1, 1});
    select(hero);
    press(4, 4);
    EXPECT_EQ(asked(), json(NetworkClientRequest{NetworkClientRequest::MoveCharacter{"h", {4, 4}}}));

    set_state(hero, 0);  // an ability armed: the press aims instead of moving
    press(4, 5);
    EXPECT_EQ(asked(), R"({"Ability":["h","LongShot",{"i":4,"j":5}]})");

    set_state(hero, S::Ready);
    end_turn("them");
    select(hero);
    press(4, 6);
    EXPECT_EQ(asked(), "") << "not in the opponent's turn, nor later";
    end_turn("me");
    EXPECT_EQ(asked(), "");

    // The server's answer is walked.
    peer.send(model::json::encode_text(model::NetworkServerResponse{
        model::NetworkServerResponse::MoveCharacter{"h", {{2, 1}, {3, 1}}, 2, {}, false}}));
    ASSERT_TRUE(network::run_frames_until(battle.app, [&] { return state(hero) == S::Moving; }));
    ASSERT_TRUE(network::run_frames_until(battle.app, [&] { return state(hero) == S::Ready; }));
    EXPECT_EQ(*w().get<BoardPositionComponent>(hero), (BoardPositionComponent{3, 1}));
}

TEST_F(Requests, APressPlacesThePickedHero) {
    w().write_message(AddHeroEvent{hero_with(), 4});
    frame();
    press(15, 1);
    EXPECT_EQ(asked(), json(NetworkClientRequest{NetworkClientRequest::SpawnCharacter{4, {15, 1}}}));
    press(15, 2);
    EXPECT_EQ(asked(), "") << "one press ends the placement";
}

}  // namespace
}  // namespace velmorin::battle_testing
