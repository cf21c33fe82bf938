// Summoning cells, the turn order, gold, the end of the match, and what each
// character has spent and cools down per turn.
#include "battle_moves_testing.hpp"

#include "game_state/playing/3d/board_character_placement.hpp"
#include "game_state/playing/3d/character_action_done.hpp"
#include "game_state/playing/3d/character_placement.hpp"
#include "game_state/playing/3d/end_condition.hpp"
#include "rules/abilities.hpp"

#include <functional>
#include <limits>

namespace velmorin::battle_testing {
namespace {

using model::BoardPosition;

// Checks the rules around a turn: which cells take a summoned hero, who holds the turn, what gold
// each player has, how a match ends, and what a character has spent or must wait for. Placement
// and turn-start rules are also called directly on plain values; the rest goes through a battle,
// where a message or event is sent, frames are run and components, colours or log counts are read.
// CharacterActionDone ties the later tests together, since moves and abilities add to it and each
// turn start trims it. Some effects show a frame late, hence the extra frames before some checks.
TEST(PlacementCells, CornersFirstThenBesideAnAllyNoEnemyTouches) {
    struct Row {
        const char* name;
        std::vector<BoardPosition> own, opposing;
        // Order 1 gets the corner at (0, 15); the other orders tried, 0 and 7, get the one at (15,
        // 0).
        std::uint64_t order;
        std::vector<BoardPosition> allowed, refused;
    };
    // The corner counts only while the player has no character: with an ally at (5, 5), (15, 0) is
    // refused. An enemy at (6, 6) touches that ally only diagonally, so all four cells beside it
    // are allowed, even (6, 5), which is next to the enemy. An enemy at (6, 5) touches the ally,
    // and no cell beside it is left.
    const std::vector<Row> rows = {
        {"second player's corner", {}, {}, 1, {{0, 15}, {0, 14}, {0, 13}, {1, 15}, {2, 15}}, {{1, 14}, {15, 0}}},
        {"first player's corner", {}, {}, 0, {{15, 0}, {15, 1}, {15, 2}, {14, 0}, {13, 0}}, {{14, 1}, {0, 15}}},
        {"any other order", {}, {}, 7, {{15, 0}}, {{0, 15}}},
        {"an occupied corner cell", {}, {{0, 14}}, 1, {{0, 15}}, {{0, 14}}},
        {"beside an ally", {{5, 5}}, {{6, 6}}, 0, {{4, 5}, {6, 5}, {5, 4}, {5, 6}}, {{4, 4}, {5, 5}, {15, 0}, {7, 5}}},
        {"an ally in contact", {{5, 5}}, {{6, 5}}, 0, {}, {{4, 5}, {5, 4}, {5, 6}, {6, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const BoardPosition& cell : row.allowed)
            EXPECT_TRUE(is_placement_allowed(cell, row.own, row.opposing, row.order)) << cell.i << "," << cell.j;
        for (const BoardPosition& cell : row.refused)
            EXPECT_FALSE(is_placement_allowed(cell, row.own, row.opposing, row.order)) << cell.i << "," << cell.j;
    }
}

struct Placement : MovesBattle {
    // An obstacle inside the first player's corner, so the lit cells show that the terrain is
    // taken into account too.
    std::vector<BoardPosition> forbidden_cells() const override { return {{14, 0}}; }
    // Also returns placements already marked as removed, which stay in the world for a few frames;
    // placing() leaves those out.
    std::vector<engine::Entity> pending() { return battle.with<CharacterPlacement>(); }
    void pick(std::uint64_t hero_id) {
        w().write_message(AddHeroEvent{hero_with(), hero_id});
        frame();
    }
    // True while a placement is still active. One marked RemovedEntity has ended, even though its
    // entity still exists.
    bool placing() {
        for (engine::Entity p : pending())
            if (!w().get<common::RemovedEntity>(p)) return true;
        return false;
    }
};

TEST_F(Placement, APickedHeroLightsTheCornerAndAPressEndsIt) {
    // The battle has no connection to a server, so a request shows up as this error in the log.
    // The count is taken beforehand so that only errors added by the test matter.
    const std::size_t asked_before = battle.logs.count(engine::log::Level::Error, "No stream available");
    pick(3);
    frame();
    // The corner has five cells; without the obstacle at (14, 0), four are lit.
    EXPECT_EQ(colored(placement_color), (Cells{{15, 0}, {15, 1}, {15, 2}, {13, 0}})) << "the obstacle stays dark";
    hover(15, 1);
    frame(2);
    EXPECT_EQ(colored(hovered_placement_color), (Cells{{15, 1}}));
    press(15, 1);
    frame();
    EXPECT_FALSE(placing());
    EXPECT_EQ(battle.logs.count(engine::log::Level::Error, "No stream available"), asked_before + 1)
        << "the summon was asked";
    // The placement ends in the frame of the press, but the colours are checked one frame later.
    frame();
    EXPECT_TRUE(colored(placement_color).empty());
    EXPECT_TRUE(colored(hovered_placement_color).empty());
}

TEST_F(Placement, TheTurnEndASelectionOrTheAddHeroButtonCancel) {
    const std::size_t asked_before = battle.logs.count(engine::log::Level::Error, "No stream available");
    const engine::Entity ally = put("a", {5, 5});
    // Far from the ally at (5, 5), so the enemy does not touch it and the cells beside the ally
    // stay open.
    put("far", {8, 8}, true);
    // Each entry is one way to cancel and is run against a newly picked hero. Ending the turn in
    // favour of "me", who already holds it, counts as well.
    const std::vector<std::function<void()>> cancels = {
        [&] { end_turn("me"); },
        [&] { select(ally); },
        [&] { w().write_message(UiPlayerEvent{}); frame(); },
    };
    for (std::size_t k = 0; k < cancels.size(); ++k) {
        SCOPED_TRACE(k);
        pick(1);
        frame();
        // With an ally on the board, the cells beside it light up instead of the corner.
        EXPECT_EQ(colored(placement_color), (Cells{{4, 5}, {6, 5}, {5, 4}, {5, 6}}));
        cancels[k]();
        frame();
        EXPECT_FALSE(placing());
        EXPECT_TRUE(colored(placement_color).empty());
        // The ended placement is still in the world at first; these frames let it be removed for
        // good.
        frame(3);
        EXPECT_TRUE(pending().empty());
    }
    // The count has not moved, so none of the three cancels sent a summon.
    EXPECT_EQ(battle.logs.count(engine::log::Level::Error, "No stream available"), asked_before)
        << "nothing was asked";
}

struct Turns : MovesBattle {
    // The turn is a marker component on the player's entity, so holding it means having the
    // component.
    bool has_turn(engine::Entity player) { return w().get<CurrentPlayingPlayer>(player) != nullptr; }
    std::uint32_t gold(engine::Entity player) { return w().get<common::Gold>(player)->amount; }
    GameState next_state() {
        frame();
        return w().resource<engine::State<GameState>>().current;
    }
};

TEST_F(Turns, TheSmallestOrderStartsAndEachEndTurnPassesIt) {
    EXPECT_TRUE(has_turn(me));
    EXPECT_FALSE(has_turn(them));
    end_turn("them");
    EXPECT_TRUE(has_turn(them));
    EXPECT_FALSE(has_turn(me));

    end_turn("nobody");  // given to nobody, then back to the smallest order
    // An unknown id takes the turn from the player who had it at once; the smallest order gets it
    // back only in the next frame.
    EXPECT_FALSE(has_turn(them));
    frame();
    EXPECT_TRUE(has_turn(me));

    end_turn("Me");  // another case is another id
    frame();
    EXPECT_TRUE(has_turn(me));
}

TEST_F(Turns, GoldFollowsTheServerAndSummonsPayTheCurrentPlayer) {
    using R = NetworkServerResponse;
    send(R{R::PlayerGold{"them", 120}});
    frame();
    EXPECT_EQ(gold(them), 120u);
    // An end of turn carries the next player's gold as well. The largest 32-bit value must arrive
    // unchanged, without wrapping or being cut.
    send(R{R::EndTurn{"them", std::numeric_limits<std::uint32_t>::max(), {}}});
    frame();
    EXPECT_EQ(gold(them), std::numeric_limits<std::uint32_t>::max());
    // 350 is the new total, not a price: the gold drops from the maximum straight to 350. It goes
    // to "them", who hold the turn, and it is taken over even though (20, 20) is off the board.
    send(R{R::SpawnCharacter{hero_with(), "x", {20, 20}, 350, 0, {}}});
    frame();
    EXPECT_EQ(gold(them), 350u);
    EXPECT_EQ(gold(me), 0u);
    // Gold for an unknown player is dropped and not given to whoever holds the turn.
    send(R{R::PlayerGold{"ghost", 5}});
    frame();
    EXPECT_EQ(gold(me), 0u);
    EXPECT_EQ(gold(them), 350u);
}

TEST(EndOfMatch, VictoryDefeatAndNoLocalPlayer) {
    using R = NetworkServerResponse;
    struct Row {
        const char* name;
        R message;
        // When false, every player is marked as an enemy, so none is left to compare with the
        // winner.
        bool local_player;
        GameState state;
        // The hero id the final death cinematic must carry, or null when no such resource may
        // exist.
        const char* cinematic;
    };
    // The result depends only on whether the winner's id is the local player's, so an unknown
    // winner counts as a defeat. Without a local player the match is aborted, not lost.
    const std::vector<Row> rows = {
        {"won", R{R::EndGame{"me"}}, true, GameState::GameOverVictory, nullptr},
        {"lost", R{R::EndGame{"them"}}, true, GameState::GameOverDefeat, nullptr},
        {"an unknown winner", R{R::EndGame{"who"}}, true, GameState::GameOverDefeat, nullptr},
        {"won by a death", R{R::EndGameWithDeath{"me", "hero-7"}}, true, GameState::GameOverVictory, "hero-7"},
        {"no local player", R{R::EndGame{"me"}}, false, GameState::GameOverAborted, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new battle for each row, since the final state, the cinematic and the log would carry
        // over to the next one.
        BattleApp battle;
        battle.world().spawn(common::PlayerComponent{player_of("me", 0)}, common::Gold{});
        battle.world().spawn(common::PlayerComponent{player_of("them", 1)}, common::Gold{}, common::Enemy{});
        if (!row.local_player) {
            for (engine::Entity p : battle.with<common::PlayerComponent>()) battle.world().insert(p, common::Enemy{});
        }
        battle.frame();
        battle.send(row.message);
        battle.frame();
        battle.frame();
        EXPECT_EQ(battle.world().resource<engine::State<GameState>>().current, row.state);
        const FinalDeathCinematic* cinematic = battle.world().get_resource<FinalDeathCinematic>();
        if (row.cinematic) {
            ASSERT_TRUE(cinematic);
            EXPECT_EQ(cinematic->final_hero_id, row.cinematic);
            // The end of the match only prepares the cinematic; at this point it has not begun to
            // play.
            EXPECT_FALSE(cinematic->started);
        } else {
            EXPECT_FALSE(cinematic);
        }
        EXPECT_EQ(battle.logs.count(engine::log::Level::Error,
                                    "Cannot determine the match result without a local player"),
                  row.local_player ? 0u : 1u);
    }
}

// The flag tells start_turn whether the turn belongs to the character's own side. Spent points go
// in both cases, cooldowns count down only when it is true: {3: 2, 5: 1} stays as it is, then
// becomes {3: 1} because an entry that reaches 0 is removed, and then empty.
TEST(ActionsDone, EachTurnStartForgetsSpentPointsAndCountsItsSideDown) {
    CharacterActionDone done;
    done.spent = {{model::CharacteristicKind::PM, 2}};
    done.cooldowns = {{3, 2}, {5, 1}};
    start_turn(done, false);
    EXPECT_TRUE(done.spent.empty());
    EXPECT_EQ(done.cooldowns, (std::map<std::uint8_t, std::uint64_t>{{3, 2}, {5, 1}})) << "the other side's turn";
    start_turn(done, true);
    EXPECT_EQ(done.cooldowns, (std::map<std::uint8_t, std::uint64_t>{{3, 1}}));
    start_turn(done, true);
    EXPECT_TRUE(done.cooldowns.empty());
}

// A movement cost is a count of points: one too large for it stays the largest, never a gift.
TEST_F(Turns, HugeMovementCostsSpendEveryPointAndGiveNoneBack) {
    const engine::Entity walker = put("w", {1, 1});
    using R = NetworkServerResponse;
    struct Row {
        std::uint64_t cost;
        std::int32_t recorded;
    };
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // The costs sit around the points where a conversion would go wrong. 2^31 is one more than the
    // largest 32-bit signed value and would turn negative, and 2^32 + 5 would be cut to 5; both
    // must be recorded as the largest value.
    for (const Row& row : {Row{3, 3}, Row{std::uint64_t{1} << 31, top}, Row{(std::uint64_t{1} << 32) + 5, top},
                           Row{std::numeric_limits<std::uint64_t>::max(), top}}) {
        SCOPED_TRACE(row.cost);
        // The walker is shared by the rows, so the cost of the previous one has to go first.
        w().get_mut<CharacterActionDone>(walker)->spent.clear();
        // The path is empty, so the cost is recorded without anything being walked.
        send(R{R::MoveCharacter{"w", {}, row.cost, {}, false}});
        frame();
        const CharacterActionDone& done = *w().get<CharacterActionDone>(walker);
        EXPECT_EQ(done.spent, (std::vector<model::Characteristic>{{model::CharacteristicKind::PM, row.recorded}}));
        const std::int32_t pm = rules::current_characteristics(hero_with(), done.spent, {}).pm;
        // Spending more than the hero has leaves 0 points, not a negative number.
        EXPECT_EQ(pm, std::max(0, rules::current_characteristics(hero_with(), {}, {}).pm - row.recorded));
    }
}

TEST_F(Turns, AbilitiesAddTheirCostAndCooldownOnce) {
    const engine::Entity caster = put("c", {1, 1});
    const engine::Entity enemy = put("e", {2, 2}, true);
    using R = NetworkServerResponse;
    const auto ability = model::AbilityId::BeadyEyes;  // a cooldown of 4
    const auto cooldown = rules::ability_cooldown(ability);
    ASSERT_TRUE(cooldown);
    const auto cost = rules::ability_activation_cost(ability);
    // Two uses show the difference between the two records: the costs are listed twice, while the
    // cooldown is set to its full value again and not added up.
    for (int use = 0; use < 2; ++use) {
        send(R{R::Ability{"c", ability, {1, 1}, {}, {}}});
        frame();
    }
    std::vector<model::Characteristic> twice = cost;
    twice.insert(twice.end(), cost.begin(), cost.end());
    EXPECT_EQ(w().get<CharacterActionDone>(caster)->spent, twice);
    EXPECT_EQ(w().get<CharacterActionDone>(caster)->cooldowns.at(std::uint8_t(ability)), *cooldown);
    // A cooldown of 1 on the other side, which must disappear when that side's turn starts.
    w().get_mut<CharacterActionDone>(enemy)->cooldowns[9] = 1;

    end_turn("them");
    frame();  // the turn start is seen once the marker is in
    EXPECT_TRUE(w().get<CharacterActionDone>(caster)->spent.empty());
    // The turn of the other side clears what the caster has spent but leaves its cooldown at 4;
    // only its own side's turn, below, brings it to 3.
    EXPECT_EQ(w().get<CharacterActionDone>(caster)->cooldowns.at(std::uint8_t(ability)), *cooldown);
    EXPECT_TRUE(w().get<CharacterActionDone>(enemy)->cooldowns.empty());
    end_turn("me");
    frame();
    EXPECT_EQ(w().get<CharacterActionDone>(caster)->cooldowns.at(std::uint8_t(ability)), *cooldown - 1);
}

// A turn starts at its End turn's place among the server's messages: what was spent before it is
// forgotten, what comes after it belongs to the new turn and is neither wiped nor counted down.
TEST(TurnStarts, TakeTheirPlaceAmongTheServersMessages) {
    using R = NetworkServerResponse;
    using model::AbilityId;
    const R my_turn{R::EndTurn{"me", 0, {}}};
    // An empty path with a cost of 2: it leaves a trace in the spent points without any walking.
    const R walk{R::MoveCharacter{"c", {}, 2, {}, false}};
    auto cast = [](AbilityId ability) { return R{R::Ability{"c", ability, {1, 1}, {}, {}}}; };
    const std::vector<model::Characteristic> walked{{model::CharacteristicKind::PM, 2}};
    struct Row {
        const char* name;
        std::vector<std::vector<R>> frames;  // the messages read in each frame
        std::vector<model::Characteristic> spent;
        std::map<std::uint8_t, std::uint64_t> cooldowns;
    };
    const auto beady = std::uint8_t(AbilityId::BeadyEyes);
    const auto jump = std::uint8_t(AbilityId::Jump);
    // The table below writes these cooldowns as plain numbers, so the test stops here if the rules
    // change them.
    ASSERT_EQ(rules::ability_cooldown(AbilityId::BeadyEyes), 4);
    ASSERT_EQ(rules::ability_cooldown(AbilityId::Jump), 1);
    // A turn start handled too late would wipe the spent points and count a new cooldown down:
    // BeadyEyes would show 3 instead of 4, and the 1 of Jump would vanish. In the last row the
    // empty third frame is where the turn comes back to "me" without a message, and the earlier
    // walk must be forgotten.
    const std::vector<Row> rows = {
        {"a move the frame after", {{my_turn}, {walk}}, walked, {}},
        {"an ability the frame after", {{my_turn}, {cast(AbilityId::BeadyEyes)}},
         rules::ability_activation_cost(AbilityId::BeadyEyes), {{beady, 4}}},
        {"a once-a-turn ability the frame after", {{my_turn}, {cast(AbilityId::Jump)}},
         rules::ability_activation_cost(AbilityId::Jump), {{jump, 1}}},
        {"a move after it in its frame", {{my_turn, walk}}, walked, {}},
        {"a move before it in its frame", {{walk, my_turn}}, {}, {}},
        {"the first turn, given again after a turn to nobody", {{walk}, {R{R::EndTurn{"nobody", 0, {}}}}, {}}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        struct Turn : MovesBattle {
            void TestBody() override {}
        } t;
        // Called by hand because the fixture is created here, once for each row, and not by
        // GoogleTest.
        t.SetUp();
        const engine::Entity caster = t.put("c", {1, 1});
        for (const std::vector<R>& messages : row.frames) {
            // All messages of a frame are sent before it runs, so their order in the row is the
            // order in which they are read.
            for (const R& message : messages) t.send(message);
            t.frame();
        }
        // Extra frames give a second, late turn start the chance to show itself by clearing the
        // spent points.
        t.frame(3);  // and no second turn start
        EXPECT_EQ(t.w().get<CharacterActionDone>(caster)->spent, row.spent);
        EXPECT_EQ(t.w().get<CharacterActionDone>(caster)->cooldowns, row.cooldowns);
    }
}

}  // namespace
}  // namespace velmorin::battle_testing
