// Presses on the board while an ability is armed, against a loopback server:
// a target sends one `Ability` request and keeps the ability armed; anything
// else disarms it; a press without an armed ability is only consumed.
#include "battle_testing.hpp"

#include "game_state/playing/3d/ability_action.hpp"
#include "game_state/playing/3d/character.hpp"
#include "loopback_peer.hpp"

#include <gtest/gtest.h>

namespace velmorin::battle_testing {
namespace {

using model::NetworkServerResponse;
using S = CharacterState;
using namespace std::chrono_literals;

std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

TEST(AbilityRequests, OnlyAPressOnATargetAsksTheServer) {
    network::Peer peer;
    BattleApp battle;
    engine::World& w = battle.world();
    w.insert_resource(network::Network{"127.0.0.1:" + std::to_string(peer.port())});
    w.resource<network::Network>().connect();
    battle.app.add_systems(engine::Update, network::network_read);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(network::run_frames_until(battle.app, [&] { return w.resource<network::Network>().is_connected(); }));

    model::Player me;
    me.id = "me";
    w.spawn(common::PlayerComponent{me});
    battle.send(NetworkServerResponse{board_of(4, 4)});
    battle.frame();
    battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {}}});
    battle.frame();
    battle.send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{model::Hero{}, "h1", {0, 0}, 0, 0, {}}});
    battle.frame();
    const engine::Entity hero = battle.with<CurrentCharacter>().at(0);
    auto state = [&] { return w.get<CharacterState>(hero)->value; };
    auto arm = [&] { w.get_mut<CharacterState>(hero)->value = static_cast<std::uint8_t>(model::AbilityId::ShortShot); };
    auto press = [&](std::vector<engine::Entity> tiles) {
        for (engine::Entity tile : tiles) w.write_message(BoardEvent{BoardEventKind::Pressed, tile});
        w.write_message(BoardEvent{BoardEventKind::PointerLeft, battle.tile_at(1, 1)});
        battle.frame();
    };
    const engine::Entity target = battle.tile_at(2, 0);
    // The short shot reaches from 2 to 6 cells: the neighbours are out of reach.
    const engine::Entity other = battle.tile_at(1, 0);

    arm();
    press({target});
    EXPECT_EQ(state(), static_cast<std::uint8_t>(model::AbilityId::ShortShot)) << "still armed";
    press({target});
    press({other, target});  // the last press of a frame counts
    press({engine::Entity::placeholder()});
    EXPECT_EQ(state(), static_cast<std::uint8_t>(model::AbilityId::ShortShot)) << "not a tile: still armed";
    press({target, other});
    EXPECT_EQ(state(), S::Ready);
    press({target});  // nothing armed
    arm();
    press({battle.tile_at(0, 1)});
    EXPECT_EQ(state(), S::Ready);

    std::string asked;
    network::run_frames_until(battle.app, [&] {
        asked += peer.receive(4096, 1ms);
        return count_of(asked, "\"Ability\"") >= 3;
    }, std::chrono::milliseconds(500));
    battle.frame();
    asked += peer.receive(4096, std::chrono::milliseconds(50));
    EXPECT_EQ(count_of(asked, "\"Ability\""), 3u) << asked;
    EXPECT_EQ(count_of(asked, R"({"Ability":["h1","ShortShot",{"i":2,"j":0}]})"), 3u) << asked;
}

}  // namespace
}  // namespace velmorin::battle_testing
