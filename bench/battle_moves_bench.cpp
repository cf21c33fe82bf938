// "Battle CPU" while a player aims: the whole battle schedule on a full board
// with ten characters, the pointer entering a new tile every frame, with the
// current hero ready (its path searched) or an ability armed (its reach).
#include "battle_testing.hpp"

#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_current.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmorin::battle_testing;
using model::NetworkServerResponse;

// Times battle frames while the pointer jumps from tile to tile, once with the chosen hero ready
// and once with an ability armed. aiming_battle builds the board, both sides and the selection
// through messages, then hands over the battle with its hero and tiles. run_aiming sets the hero's
// state, moves the pointer before each timed frame, and reads the tile colours at the end as a
// check on what was highlighted.
model::Player player(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.order = order;
    return out;
}

// The entities belong to this battle's world, so they are kept together with it. The battle lives
// on the heap, so moving the struct leaves its address unchanged.
struct Aiming {
    std::unique_ptr<BattleApp> battle = std::make_unique<BattleApp>();
    engine::Entity hero = engine::Entity::placeholder();
    std::vector<engine::Entity> tiles;
};

Aiming aiming_battle() {
    Aiming out;
    BattleApp& battle = *out.battle;
    engine::World& w = battle.world();
    w.spawn(common::PlayerComponent{player("me", 0)}, common::Gold{});
    w.spawn(common::PlayerComponent{player("them", 1)}, common::Gold{}, common::Enemy{});
    w.spawn(engine::Camera3d{}, engine::Transform::from_xyz(15.5f, 10.666667f, 15.5f));
    battle.send(NetworkServerResponse{board_of(16, 16, {{4, 4}, {11, 11}, {7, 8}})});
    battle.frame();
    for (std::uint64_t n = 0; n < 10; ++n) {
        if (n == 5) {
            battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{"them", 0, {}}});
            battle.frame();
        }
        model::Hero hero;
        hero.abilities = {model::AbilityId::CelestialHit};
        // Two facing rows: c0 to c4 at {3, 6} to {7, 6}, c5 to c9 at {6, 10} to {10, 10}. The hero
        // picked below, c2, stands at {5, 6}.
        battle.send(NetworkServerResponse{NetworkServerResponse::SpawnCharacter{
            hero, "c" + std::to_string(n), {n < 5 ? n + 3 : n + 1, n < 5 ? std::uint64_t{6} : std::uint64_t{10}}, 0, 0, {}}});
        battle.frame();
    }
    // c2 was spawned before the turn passed to "them", so the turn is handed back to "me" before
    // it is selected.
    battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{"me", 0, {}}});
    battle.frame();
    w.write_message(UiCharacterListEvent{"c2"});
    for (int i = 0; i < 10; ++i) battle.frame();
    // `hero` stays the placeholder if no character has this id, so it must match the one selected
    // above.
    for (engine::Entity e : battle.with<CharacterComponent>())
        if (w.get<CharacterComponent>(e)->id == "c2") out.hero = e;
    for (std::uint64_t k = 0; k < 256; ++k) out.tiles.push_back(battle.tile_at(k % 16, k / 16));
    return out;
}

void run_aiming(benchmark::State& state, std::uint8_t hero_state) {
    Aiming aiming = aiming_battle();
    engine::World& w = aiming.battle->world();
    // The same byte holds either a plain state or the id of the armed ability. One untimed frame
    // takes in the change.
    w.get_mut<CharacterState>(aiming.hero)->value = hero_state;
    aiming.battle->frame();
    std::uint64_t n = 0;
    for (auto _ : state) {
        w.write_message(BoardEvent{BoardEventKind::PointerLeft, aiming.tiles[n % 256]});
        // 37 is odd, so it shares no factor with 256 and all tiles are visited before one repeats:
        // 0, 37, 74 and so on to 222, then 3. `n` changes between the two messages, so the tile
        // left is the one entered a frame earlier.
        n = (n + 37) % 256;  // jumps about the board, near and far
        w.write_message(BoardEvent{BoardEventKind::PointerEntered, aiming.tiles[n]});
        aiming.battle->frame();
    }
    // Counted once after the loop, so both numbers describe the last pointer position, not an
    // average. `reach_cells` appears only if a tile has one of its colours.
    state.counters["path_cells"] = 0;
    for (engine::Entity tile : aiming.tiles) {
        const std::uint8_t color = w.get<CellColorState>(tile)->value;
        if (color == 1) state.counters["path_cells"] += 1;
        if (color == 2 || color == 3 || color == 6) state.counters["reach_cells"] += 1;
    }
}

void BM_BattlePathFrame(benchmark::State& state) { run_aiming(state, CharacterState::Ready); }
BENCHMARK(BM_BattlePathFrame)->Unit(benchmark::kMicrosecond);

void BM_BattleReachFrame(benchmark::State& state) {
    run_aiming(state, static_cast<std::uint8_t>(model::AbilityId::CelestialHit));
}
BENCHMARK(BM_BattleReachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
