/*
 * Test support that puts a battle in a known position without going through the server's spawn
 * answer. `SetUp` creates the two players, sends the board and runs the frames that build it;
 * `put` then spawns characters with their cell, transform and ready state already in agreement.
 * Tests drive the battle through the same messages the board and the character list write, or set
 * component values directly, and read back states, current ids and tile colours. `send`, `hover`
 * and `press` only queue a message, so nothing changes until a frame runs, while `end_turn` and
 * `select` run their own frames.
 */
#pragma once
// A 16 by 16 headless board with both players, and characters put straight on
// it (no spawn answer, no clip), for the selection, path, reach and turn tests.
#include "battle_testing.hpp"

#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/movement.hpp"
#include "rules/characteristics.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmorin::battle_testing {

using model::NetworkServerResponse;
using S = CharacterState;

inline model::Player player_of(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.order = order;
    return out;
}

inline model::Hero hero_with(std::vector<model::AbilityId> abilities = {}) {
    model::Hero out;
    out.class_ = model::HeroClass::Warrior;
    out.abilities = std::move(abilities);
    return out;
}

// A lasting change that brings the hero's characteristic to `wanted`.
inline model::AbilityEffect set_to(const model::Hero& hero, model::CharacteristicKind kind, std::int32_t wanted) {
    // The effect carries a difference, not the wanted value: a characteristic at 5 with `wanted` 2
    // gives a change of -3. The result therefore fits only a hero whose characteristics equal
    // those of the one passed here.
    const std::int32_t now = rules::characteristic_value(rules::current_characteristics(hero, {}, {}), kind);
    return model::AbilityEffect{
        model::AbilityEffect::ChangeCharacteristic{{kind, wanted - now}, {model::EffectDuration::Forever{}}}};
}

struct MovesBattle : ::testing::Test {
    BattleApp battle;
    engine::Entity me, them;

    // The month 6 and the seed 7 are fixed so that each run builds the same blocks, and a month
    // other than February keeps the usual obstacles.
    explicit MovesBattle(Pointer pointer = Pointer::None, const BeforeWorld& before_world = {})
        : battle(GameState::Playing, 6, 7, pointer, before_world) {}

    // The players exist before the board arrives, and "me" has the smaller order, so the first
    // turn is the local one. A fixture that overrides this must call it first, since `put` and
    // `tile` count on the players and the board.
    void SetUp() override {
        me = battle.world().spawn(common::PlayerComponent{player_of("me", 0)}, common::Gold{});
        them = battle.world().spawn(common::PlayerComponent{player_of("them", 1)}, common::Gold{}, common::Enemy{});
        battle.send(NetworkServerResponse{board_of(16, 16, forbidden_cells())});
        battle.frame();
        battle.frame();
    }
    // An override can forbid cells for a whole fixture. It is asked from `SetUp` and not from the
    // constructor, where a virtual call would not yet reach the derived class.
    virtual std::vector<model::BoardPosition> forbidden_cells() const { return {}; }

    engine::World& w() { return battle.world(); }
    void frame(int count = 1) {
        for (int k = 0; k < count; ++k) battle.frame();
    }
    void send(NetworkServerResponse response) { battle.send(std::move(response)); }
    void end_turn(const std::string& next) {
        send(NetworkServerResponse{NetworkServerResponse::EndTurn{next, 0, {}}});
        frame();
    }
    // Neither the id nor the cell is checked, so a repeated id or a shared cell is accepted as
    // given. The cell's i becomes x and its j becomes z.
    engine::Entity put(const std::string& id, model::BoardPosition cell, bool enemy = false,
                       model::Hero hero = hero_with(), std::vector<model::AbilityEffect> effects = {}) {
        // The number counts the characters already on the same side, so it must be taken before
        // the spawn: the first enemy gets 0 even when two own characters stand on the board.
        std::uint32_t side_number = 0;
        for (engine::Entity other : battle.with<CharacterComponent>())
            if ((w().get<common::Enemy>(other) != nullptr) == enemy) ++side_number;
        const engine::Entity e = w().spawn(
            CharacterComponent{std::move(hero), id, enemy ? "them" : "me", side_number, false},
            BoardPositionComponent{cell.i, cell.j}, CharacterState{S::Ready}, AbilityEffectReceived{std::move(effects)},
            CharacterActionDone{}, AbilityConstraintReceived{},
            engine::Transform::from_xyz(static_cast<float>(cell.i), 0.0f, static_cast<float>(cell.j)),
            engine::Visibility::Inherited);
        // The count above tells the sides apart by this marker, not by the player id, so the two
        // must agree.
        if (enemy) w().insert(e, common::Enemy{});
        return e;
    }
    engine::Entity named(const std::string& id) {
        for (engine::Entity e : battle.with<CharacterComponent>())
            if (w().get<CharacterComponent>(e)->id == id) return e;
        // Without a match the caller gets the placeholder, which must not be passed on to `state`
        // or `select`: both dereference a component.
        return engine::Entity::placeholder();
    }
    std::uint8_t state(engine::Entity e) { return w().get<CharacterState>(e)->value; }
    void set_state(engine::Entity e, std::uint8_t value) { w().get_mut<CharacterState>(e)->value = value; }
    std::vector<std::string> current_ids() {
        std::vector<std::string> ids;
        for (engine::Entity e : battle.with<CurrentCharacter>()) ids.push_back(w().get<CharacterComponent>(e)->id);
        return ids;
    }
    void select(engine::Entity e) {
        w().write_message(UiCharacterListEvent{w().get<CharacterComponent>(e)->id});
        frame(2);  // the marker, then the ready state it brings
    }
    engine::Entity tile(std::uint64_t i, std::uint64_t j) { return battle.tile_at(i, j); }
    void hover(std::uint64_t i, std::uint64_t j) {
        // The old tile is left before the new one is entered, as a real pointer does. The hover
        // values date from the last frame, so two calls with no frame between them leave both
        // tiles hovered.
        for (engine::Entity t : battle.with<CellEventState>())
            if (w().get<CellEventState>(t)->value != 0) w().write_message(BoardEvent{BoardEventKind::PointerLeft, t});
        w().write_message(BoardEvent{BoardEventKind::PointerEntered, tile(i, j)});
    }
    void press(std::uint64_t i, std::uint64_t j) { w().write_message(BoardEvent{BoardEventKind::Pressed, tile(i, j)}); }
    // Cells whose tile shows `color`.
    std::set<std::pair<std::uint64_t, std::uint64_t>> colored(std::uint8_t color) {
        std::set<std::pair<std::uint64_t, std::uint64_t>> cells;
        for (engine::Entity t : battle.with<CellColorState>()) {
            if (w().get<CellColorState>(t)->value != color) continue;
            const BoardPositionComponent& p = *w().get<BoardPositionComponent>(t);
            cells.emplace(p.i, p.j);
        }
        return cells;
    }
    // Writes the state directly, with no pointer event or selection behind it, for tests that need
    // a tile already coloured.
    void set_color(std::uint64_t i, std::uint64_t j, std::uint8_t color) {
        w().get_mut<CellColorState>(tile(i, j))->value = color;
    }
};

using Cells = std::set<std::pair<std::uint64_t, std::uint64_t>>;

}  // namespace velmorin::battle_testing
