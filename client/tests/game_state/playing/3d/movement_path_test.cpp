// The path preview on the board, the walk of the server's path and the glides
// that carry it out.
#include "battle_moves_testing.hpp"

#include "game_state/playing/3d/board_movement_path.hpp"
#include "game_state/playing/3d/character_move.hpp"

namespace velmorin::battle_testing {
namespace {

using model::BoardPosition;
using model::CharacteristicKind;

// Checks how characters get from cell to cell: the path search and the glide steps run as plain
// functions on tables of rows, while battle fixtures send hovers or server messages, run frames
// and read back components, colours and log counts. A character's cell and its drawn translation
// are checked apart, because the cell jumps first and the figure catches up over later frames. Lit
// cells outlive a single hover, so one expectation often depends on the one before it. Tests that
// need a fresh battle for each row build the fixture themselves and call SetUp by hand.
WalkableCells open_board() {
    WalkableCells walkable;
    walkable.cells.fill(true);
    return walkable;
}

// Several shortest paths can tie, so the rows pin the order of preference: +i comes before +j, and
// -i before -j. The returned path starts with the cell the walker stands on, and an empty optional
// means that the budget or the board allows no path.
TEST(MovementPathSearch, ShortestWithinTheBudgetPreferringPlusIThenPlusJ) {
    WalkableCells corridor = open_board();
    // The gap decides two rows. From (2, 8) to (4, 8) the way round is (2, 9), (3, 9), (4, 9), (4,
    // 8), which is 4 steps on a budget of 4. From (2, 0) to (4, 0) it takes 9 + 2 + 9 = 20 steps
    // on a budget of 10.
    for (std::uint64_t j = 0; j < 16; ++j) corridor.set({3, j}, j == 9);  // a wall at i = 3 with one gap
    struct Row {
        const char* name;
        BoardPosition from, to;
        std::int32_t budget;
        // A reference, so the boards must outlive the rows; both are declared before the table.
        const WalkableCells& walkable;
        std::optional<std::vector<BoardPosition>> path;
    };
    const WalkableCells open = open_board();
    const std::vector<Row> rows = {
        {"+i before +j", {5, 5}, {7, 6}, 3, open, std::vector<BoardPosition>{{5, 5}, {6, 5}, {7, 5}, {7, 6}}},
        {"distance 3 on 3", {0, 0}, {0, 3}, 3, open, std::vector<BoardPosition>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"distance 4 on 3", {0, 0}, {2, 2}, 3, open, std::nullopt},
        {"-i then -j", {5, 5}, {4, 4}, 2, open, std::vector<BoardPosition>{{5, 5}, {4, 5}, {4, 4}}},
        {"round the wall", {2, 8}, {4, 8}, 4, corridor,
         std::vector<BoardPosition>{{2, 8}, {2, 9}, {3, 9}, {4, 9}, {4, 8}}},
        {"the wall too long", {2, 0}, {4, 0}, 10, corridor, std::nullopt},
        {"edge cells", {15, 15}, {15, 14}, 1, open, std::vector<BoardPosition>{{15, 15}, {15, 14}}},
        {"off the board", {15, 15}, {16, 15}, 5, open, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(find_movement_path(row.from, row.to, row.budget, row.walkable), row.path);
    }
}

// The dodge is subtracted before the division: 25 - 4 = 21 gives 2, and 10 - 1 = 9 gives 0, where
// dividing first would give 1. Fractions are dropped, as 19 gives 1, and a dodge above the
// blocking gives 0, never a negative tackle that would add to the budget.
TEST(MovementPathSearch, TackleIsATenthOfTheBlockingAboveTheDodge) {
    struct Row {
        std::int32_t blocking, dodge, tackle;
    };
    for (const Row& row : std::vector<Row>{{25, 4, 2}, {5, 10, 0}, {15, 0, 1}, {19, 0, 1}, {10, 1, 0}, {-20, 5, 0}}) {
        SCOPED_TRACE(row.blocking);
        EXPECT_EQ(tackle_of(row.blocking, row.dodge), row.tackle);
    }
}

// A selected walker whose lit path is read back from the cell colours. The same walker_hero goes
// to set_to and to put, so the effects are worked out against the hero that is really placed.
struct Paths : MovesBattle {
    std::vector<model::BoardPosition> forbidden_cells() const override { return {{9, 9}}; }
    engine::Entity mover;
    model::Hero walker_hero = hero_with();

    // Takes the effects by value because it appends to them. The selection gets a frame of its
    // own, so a hover that follows already finds the mover selected.
    engine::Entity put_mover(BoardPosition cell, std::int32_t pm, std::vector<model::AbilityEffect> extra = {}) {
        extra.push_back(set_to(walker_hero, CharacteristicKind::PM, pm));
        // With Dodge 4, an adjacent enemy with Blocking 25 takes (25 - 4) / 10 = 2 movement
        // points, the figure the tackle test counts on.
        extra.push_back(set_to(walker_hero, CharacteristicKind::Dodge, 4));
        mover = put("m", cell, false, walker_hero, extra);
        select(mover);
        frame();
        return mover;
    }
    // Returns the cells that hold colour 1 two frames after the hover. The mover's own cell is not
    // among them, unlike in find_movement_path. A hover that finds no path leaves the earlier
    // colours alone, so the result may be the path of a previous call.
    Cells path_to(std::uint64_t i, std::uint64_t j) {
        hover(i, j);
        frame(2);
        return colored(1);
    }
};

TEST_F(Paths, TheHoveredCellLightsItsPathAndAnUnreachableOneKeepsIt) {
    put_mover({5, 5}, 3);
    // Two steps along i and one along j use up the 3 points exactly, with the same preference for
    // +i as in the search.
    EXPECT_EQ(path_to(7, 6), (Cells{{6, 5}, {7, 5}, {7, 6}}));
    EXPECT_EQ(path_to(5, 8), (Cells{{5, 6}, {5, 7}, {5, 8}}));
    EXPECT_EQ(path_to(5, 9), (Cells{{5, 6}, {5, 7}, {5, 8}})) << "distance 4: the old path stays";
    EXPECT_EQ(path_to(5, 5), (Cells{{5, 6}, {5, 7}, {5, 8}})) << "its own cell";

    // Movement points already spent this turn.
    w().get_mut<CharacterActionDone>(mover)->spent.push_back({CharacteristicKind::PM, 2});
    // Of 3 points, 1 is left: (6, 6) is two steps away and keeps the old path lit, while (4, 5) is
    // one step away and replaces it.
    EXPECT_EQ(path_to(6, 6), (Cells{{5, 6}, {5, 7}, {5, 8}}));
    EXPECT_EQ(path_to(4, 5), (Cells{{4, 5}}));

    // The pointer leaves the board: the path goes.
    for (engine::Entity t : battle.with<CellEventState>())
        if (w().get<CellEventState>(t)->value != 0) w().write_message(BoardEvent{BoardEventKind::PointerLeft, t});
    // PointerLeft went just to the cells whose event state was not 0, the ones the pointer was
    // still touching.
    frame(2);
    EXPECT_TRUE(colored(1).empty());

    // The opponent's turn: nothing drawn.
    w().get_mut<CharacterActionDone>(mover)->spent.clear();
    // The spent points are cleared first, so (6, 5) is well within the budget and an empty result
    // has to come from the turn, not from a lack of points.
    end_turn("them");
    EXPECT_TRUE(path_to(6, 5).empty());
}

TEST_F(Paths, AdjacentEnemiesTackleAndCharactersBlockUnlessEthereal) {
    put_mover({5, 5}, 3);
    const model::Hero enemy_hero = hero_with();
    // The enemy stands beside the mover at (5, 5), which is what makes it tackle.
    put("e", {5, 4}, true, enemy_hero, {set_to(enemy_hero, CharacteristicKind::Blocking, 25)});
    EXPECT_EQ(path_to(6, 5), (Cells{{6, 5}})) << "budget 3 - 2 = 1";
    // Two steps away on a budget of 1, so the path to (6, 5) stays lit.
    EXPECT_EQ(path_to(7, 5), (Cells{{6, 5}}));

    // The tackles of neighbouring enemies add up: 2 + 2 is more than the 3 points the mover has.
    put("e2", {4, 5}, true, enemy_hero, {set_to(enemy_hero, CharacteristicKind::Blocking, 25)});
    // Clears the lit cell by hand. A hover without a path keeps the old colours, so (6, 5) would
    // otherwise still be found and the check for an empty result would fail.
    set_color(6, 5, 0);
    EXPECT_TRUE(path_to(5, 6).empty()) << "3 - 2 - 2: no budget";
}

TEST_F(Paths, EtherationCrossesCharactersAndObstaclesButEndsOnNeither) {
    // With 4 points, (9, 10) is within reach in a straight line of 3 steps but not by the detour
    // through i = 10 or i = 8, which takes 5.
    put_mover({9, 7}, 4);
    put("ally", {9, 8}, false);
    EXPECT_TRUE(path_to(9, 10).empty()) << "round the ally and the obstacle is 5 steps";
    // A walker with Etheration goes straight through the ally and the obstacle.
    w().get_mut<AbilityEffectReceived>(mover)->effects.push_back(
        model::AbilityEffect{model::AbilityEffect::Etheration{{model::EffectDuration::Forever{}}}});
    // Cells that are merely crossed are lit like the others, even those held by the ally and the
    // obstacle.
    EXPECT_EQ(path_to(9, 10), (Cells{{9, 8}, {9, 9}, {9, 10}}));
    // Both this cell and the ally's are close enough for 4 points, so it is stopping there that is
    // refused, and the refusal shows as the old path staying lit.
    EXPECT_EQ(path_to(9, 9), (Cells{{9, 8}, {9, 9}, {9, 10}})) << "not onto the obstacle";
    EXPECT_EQ(path_to(9, 8), (Cells{{9, 8}, {9, 9}, {9, 10}})) << "not onto the ally";
}

TEST_F(Paths, AnEtherealAllyDoesNotBlock) {
    put_mover({0, 0}, 2);
    put("ghost", {1, 0}, false, hero_with(),
        {model::AbilityEffect{model::AbilityEffect::Etheration{{model::EffectDuration::Forever{}}}}});
    // Exactly 2 steps for 2 points. Going round through j = 1 would take 4, so the path exists
    // only if the ethereal ally's cell can be crossed.
    EXPECT_EQ(path_to(2, 0), (Cells{{1, 0}, {2, 0}}));
    put("wall", {0, 1}, false);
    set_state(mover, 3);  // arming clears the path
    frame();
    EXPECT_TRUE(colored(1).empty());
}

// Runs each glide frame by frame. At 3 cells a second, 0.1 s moves 0.3, so the fourth frame would
// reach 3.2 and is clamped to 3. The diagonal is 5 long and covers 2.5 a frame, which is (1.5, 2).
// An instant move changes x and z but leaves the height at 1.
TEST(BoardMovementSteps, EachModeOneFrameAtATime) {
    struct Row {
        const char* name;
        // The last number depends on the mode: cells a second at constant speed, seconds for the
        // whole glide when timed. The instant row gives 0.
        BoardMovement movement;
        glm::vec3 start;
        float dt;
        std::vector<glm::vec3> frames;  // translation after each frame; arrival on the last
    };
    const std::vector<Row> rows = {
        {"constant speed lands by the clamp", {{2, 5}, {3, 5}, MovementMode::ConstantSpeed, 3.0f}, {2, 0, 5}, 0.1f,
         {{2.3f, 0, 5}, {2.6f, 0, 5}, {2.9f, 0, 5}, {3, 0, 5}}},
        {"diagonal", {{0, 0}, {3, 4}, MovementMode::ConstantSpeed, 10.0f}, {0, 0, 0}, 0.25f,
         {{1.5f, 0, 2}, {3, 0, 4}}},
        {"timed halves then lands", {{0, 0}, {2, 0}, MovementMode::Timed, 0.1f}, {0, 0, 0}, 0.05f,
         {{1, 0, 0}, {2, 0, 0}}},
        {"instant", {{0, 0}, {4, 7}, MovementMode::Instant, 0.0f}, {0, 1, 0}, 0.016f, {{4, 1, 7}}},
        {"no direction", {{1, 1}, {1, 1}, MovementMode::ConstantSpeed, 3.0f}, {0.5f, 0, 1}, 0.016f, {{1, 0, 1}}},
        // Displaced between two cells of a walk: straight from where it is drawn, onto its cell.
        {"constant speed from off its line", {{3, 5}, {3, 11}, MovementMode::ConstantSpeed, 20.0f}, {2.5f, 0, 5}, 0.2f,
         {{2.5f + 0.5f * 4.0f / std::sqrt(36.25f), 0, 5 + 6.0f * 4.0f / std::sqrt(36.25f)}, {3, 0, 11}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Movement and position are carried from frame to frame, so each expected translation
        // builds on the one before it.
        BoardMovement movement = row.movement;
        glm::vec3 at = row.start;
        for (std::size_t k = 0; k < row.frames.size(); ++k) {
            const bool arrived = advance_board_movement(at, movement, row.dt);
            EXPECT_NEAR(at.x, row.frames[k].x, 1e-5f) << k;
            EXPECT_NEAR(at.y, row.frames[k].y, 1e-5f) << k;
            EXPECT_NEAR(at.z, row.frames[k].z, 1e-5f) << k;
            // Arrival must be reported on the last frame and on no earlier one; a glide reported
            // as done too soon would be caught here even if the position were right.
            EXPECT_EQ(arrived, k + 1 == row.frames.size()) << k;
        }
    }
    // Rises from 0 to 1 within 0.1 s, so a frame of 0.05 s ends halfway, at 0.5.
    MovementY rise{MovementMode::Timed, 0.1f, 0.0f, 1.0f};
    glm::vec3 at{0, 0, 0};
    EXPECT_FALSE(advance_movement_y(at, rise, 0.05f));
    EXPECT_NEAR(at.y, 0.5f, 1e-6f);
    EXPECT_TRUE(advance_movement_y(at, rise, 0.05f));
    // Start and target height are equal, so it arrives on the first frame although 0.016 s is far
    // short of its 0.1 s.
    MovementY level{MovementMode::Timed, 0.1f, 1.0f, 1.0f};
    at.y = 1.0f;
    EXPECT_TRUE(advance_movement_y(at, level, 0.016f));
}

// The mode and speed of a displacement follow from the ability's number: 21 slides at 20 cells a
// second, 49 takes 0.1 s whatever the distance, and 0 puts the character there at once.
TEST(AbilityDisplacement, ByAbility) {
    EXPECT_EQ(ability_displacement(21, {0, 0}, {3, 0}).mode, MovementMode::ConstantSpeed);
    EXPECT_EQ(ability_displacement(21, {0, 0}, {3, 0}).value, 20.0f);
    EXPECT_EQ(ability_displacement(49, {0, 0}, {3, 0}).mode, MovementMode::Timed);
    EXPECT_EQ(ability_displacement(49, {0, 0}, {3, 0}).value, 0.1f);
    EXPECT_EQ(ability_displacement(0, {0, 0}, {3, 0}).mode, MovementMode::Instant);
}

struct Walks : MovesBattle {};

TEST_F(Walks, TheServersPathIsWalkedCellByCellAtThreeCellsASecond) {
    const engine::Entity walker = put("w", {0, 0});
    select(walker);
    // The path leaves out the cell the walker stands on, and the 3 after it is the cost that ends
    // up among the spent points.
    send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{
        "w", {{1, 0}, {1, 1}, {2, 1}}, 3, {}, false}});
    frame();
    EXPECT_EQ(state(walker), S::Moving);
    // Each step: the cell jumps at its start, the figure follows in about a third of a second.
    std::vector<BoardPositionComponent> cells;
    int frames = 0;
    // The walk is over when CharacterMove is gone. The limit of 200 frames keeps a walk that never
    // ends from hanging the test; the checks on the frame count then fail instead.
    while (frames < 200 && w().get<CharacterMove>(walker)) {
        frame();
        ++frames;
        const BoardPositionComponent cell = *w().get<BoardPositionComponent>(walker);
        // The cell stays the same for some twenty frames, so it is noted only when it differs from
        // the last one. A skipped or repeated cell would show in the list.
        if (cells.empty() || !(cells.back() == cell)) cells.push_back(cell);
    }
    EXPECT_EQ(cells, (std::vector<BoardPositionComponent>{{1, 0}, {1, 1}, {2, 1}}));
    // 16 ms frames, 21 per cell plus a frame to hand over: about one second.
    EXPECT_GE(frames, 60);
    // Three cells of 22 frames make 66; the bounds leave room for a few frames either way.
    EXPECT_LE(frames, 75);
    const glm::vec3 at = w().get<engine::Transform>(walker)->translation;
    EXPECT_NEAR(at.x, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
    // The state returns to Ready in the frame after the move component is removed, not in the same
    // one.
    frame();
    EXPECT_EQ(state(walker), S::Ready);
    EXPECT_EQ(w().get<CharacterActionDone>(walker)->spent,
              (std::vector<model::Characteristic>{{CharacteristicKind::PM, 3}}));
}

TEST_F(Walks, HitAndDeathWaitForTheEndAndBadMovesAreSkipped) {
    const engine::Entity walker = put("w", {0, 0});
    const engine::Entity other = put("o", {5, 5});
    model::AbilityEffect damage{model::AbilityEffect::Damage{2}};
    // An empty path has nothing to walk, yet its changes still go through the end of the move: the
    // damage to the mover is held as HitAfterMove, while the death of "o" concerns another
    // character and puts no marker on the mover.
    send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{
        "w", {}, 0,
        {model::CharacterChange{model::CharacterChange::NewAbilityEffectReceived{"w", damage}},
         model::CharacterChange{model::CharacterChange::Death{"o"}}},
        true}});
    frame();
    EXPECT_TRUE(w().get<HitAfterMove>(walker));
    EXPECT_FALSE(w().get<DeathAfterMove>(walker)) << "the other one's death is not the mover's";
    EXPECT_TRUE(w().get<CharacterActionDone>(walker)->spent.empty()) << "not recorded";
    frame(2);
    EXPECT_EQ(state(walker), S::Hit);
    EXPECT_EQ(state(other), S::Dying);

    // Ends the hit by hand, so the Ready expected further down is about the dropped walk alone.
    set_state(walker, S::Ready);
    // The second cell lies off the 16 by 16 board. The whole walk is dropped, not cut short: the
    // walker does not even take the valid step to (0, 1).
    send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{"w", {{0, 1}, {0, 16}}, 2, {}, false}});
    frame();
    send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{"ghost", {{0, 1}}, 1, {}, false}});
    frame(3);
    EXPECT_FALSE(w().get<CharacterMove>(walker));
    EXPECT_EQ(*w().get<BoardPositionComponent>(walker), (BoardPositionComponent{0, 0}));
    EXPECT_EQ(state(walker), S::Ready) << "the dropped walk still ends";
    // An exact count, so a warning repeated every frame would fail as well.
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "no tile at (0, 16)"), 1u);
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "ghost: no such character"), 1u);
}

TEST_F(Walks, AbilitiesLiftThrowAndPlaceCharacters) {
    const engine::Entity lifted = put("l", {2, 2});
    const engine::Entity pushed = put("p", {6, 6});
    AbilityActionComponent action;
    action.ability = 21;
    // The changes apply in order. "l" is lifted to (3, 2) and then thrown to (5, 2), so the throw
    // decides its cell and ends the lift. The unknown "nobody" in the middle must not keep "p"
    // from being moved.
    action.character_changes = {
        model::CharacterChange{model::CharacterChange::Lifted{"l", {3, 2}}},
        model::CharacterChange{model::CharacterChange::Thrown{"l", {5, 2}}},
        model::CharacterChange{model::CharacterChange::Position{"nobody", {1, 1}}},
        model::CharacterChange{model::CharacterChange::Position{"p", {6, 9}}},
    };
    // Spawned already applied and landed, so the changes take effect in the next frame without a
    // cast having to play first.
    w().spawn(std::move(action), AbilityActionState::Applied, AbilityActionLanded{});
    frame();
    // After a single frame the cells are final, while the figures may still be on their way.
    EXPECT_EQ(*w().get<BoardPositionComponent>(lifted), (BoardPositionComponent{5, 2}));
    EXPECT_EQ(*w().get<BoardPositionComponent>(pushed), (BoardPositionComponent{6, 9}));
    EXPECT_FALSE(w().get<CharacterLifted>(lifted));
    // About half a second. The 3 cells of "p" need 0.15 s at the 20 cells a second of ability 21.
    frame(30);
    EXPECT_NEAR(w().get<engine::Transform>(lifted)->translation.x, 5.0f, 1e-4f);
    EXPECT_NEAR(w().get<engine::Transform>(lifted)->translation.y, 0.0f, 1e-4f);
    EXPECT_NEAR(w().get<engine::Transform>(pushed)->translation.z, 9.0f, 1e-4f);
    EXPECT_FALSE(w().get<BoardMovement>(pushed));
}

// The server answered the whole walk before the displacement: what is left of it is not walked, and
// the slide ends on the server's cell, on both axes, wherever the figure was drawn when it began.
TEST(DisplacedWalks, EndOnTheServersCell) {
    using model::AbilityId;
    using model::CharacterChange;
    auto placed = [](BoardPosition cell) { return CharacterChange{CharacterChange::Position{"w", cell}}; };
    struct Row {
        const char* name;
        BoardPosition start;
        std::vector<BoardPosition> walk;  // none: standing
        AbilityId ability;
        std::vector<CharacterChange> changes;
        BoardPosition end;
        // Keeps the rows honest: it states whether the slide really began off the line, the case
        // in which both axes have to be brought to the target.
        bool off_the_line;  // where the slide begins: beside the line from its cell to its target
    };
    const std::vector<Row> rows = {
        {"pulled sideways during the first step of a corner", {2, 5}, {{3, 5}, {3, 6}, {3, 7}}, AbilityId::Attraction,
         {placed({3, 11})}, {3, 11}, true},
        {"placed ahead of its walk", {2, 5}, {{3, 5}, {4, 5}, {5, 5}}, AbilityId::ZoneTrap, {placed({8, 5})}, {8, 5},
         false},
        {"two slides of one shot", {5, 5}, {}, AbilityId::ScatterShot, {placed({5, 2}), placed({8, 2})}, {8, 2}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A local fixture, so every row gets its own battle. TestBody is pure virtual in
        // GoogleTest and needs a body before the struct can be created directly.
        struct Walk : MovesBattle {
            void TestBody() override {}
        } t;
        // GoogleTest calls SetUp only for tests it runs itself, so here it has to be called before
        // anything is put on the board.
        t.SetUp();
        const engine::Entity walker = t.put("w", row.start);
        t.put("caster", {0, 0}, true);
        if (!row.walk.empty()) {
            t.send(NetworkServerResponse{NetworkServerResponse::MoveCharacter{"w", row.walk, 3, {}, false}});
            // One frame starts the walk, so the ability reaches the walker during its first step.
            t.frame();
        }
        t.send(NetworkServerResponse{NetworkServerResponse::Ability{"caster", row.ability, row.start, row.changes, {}}});
        std::optional<glm::vec3> slide_start;
        // Runs to the end without stopping at arrival, so leftover steps of the walk would still
        // carry the figure away and fail the checks below.
        for (int n = 0; n < 625; ++n) {  // ten seconds
            // Read before the frame: once the cell has changed, the figure may already have moved,
            // and the place where the slide began would be lost.
            const glm::vec3 drawn = t.w().get<engine::Transform>(walker)->translation;
            t.frame();
            if (!slide_start && *t.w().get<BoardPositionComponent>(walker) == BoardPositionComponent{row.end.i, row.end.j})
                slide_start = drawn;
        }
        ASSERT_TRUE(slide_start);
        const glm::vec3 end{float(row.end.i), 0.0f, float(row.end.j)};
        // Off the line means more than 0.05 from the target on both axes. Pulled from between (2,
        // 5) and (3, 5) towards (3, 11), the figure is off on x and z; placed ahead at (8, 5), it
        // already has the right z.
        EXPECT_EQ(std::abs(slide_start->x - end.x) > 0.05f && std::abs(slide_start->z - end.z) > 0.05f,
                  row.off_the_line);
        const glm::vec3 at = t.w().get<engine::Transform>(walker)->translation;
        EXPECT_NEAR(at.x, end.x, 1e-4f);
        EXPECT_NEAR(at.z, end.z, 1e-4f);
        EXPECT_EQ(*t.w().get<BoardPositionComponent>(walker), (BoardPositionComponent{row.end.i, row.end.j}));
        EXPECT_EQ(t.state(walker), S::Ready) << "free to be moved again";
        EXPECT_FALSE(t.w().get<CharacterMove>(walker));
        EXPECT_FALSE(t.w().get<BoardMovement>(walker));
    }
}

// Not run as a test itself: the empty TestBody lets each row below create one directly, with an
// obstacle at (8, 8).
struct Displacements : MovesBattle {
    std::vector<model::BoardPosition> forbidden_cells() const override { return {{8, 8}}; }
    void TestBody() override {}
    // Each answer as the server sends it, one a frame, then until they have all landed. The
    // opponent's trap shows no spell: its answer lands 251 ms after it is read.
    void answers(const std::vector<std::vector<model::CharacterChange>>& lists) {
        for (const auto& changes : lists) {
            send(NetworkServerResponse{NetworkServerResponse::Ability{"caster", model::AbilityId::ZoneTrap, {3, 3}, changes, {}}});
            frame();
        }
        // 640 ms, which leaves about 390 ms for the slides after the 251 ms delay of the last
        // answer.
        frame(40);
    }
};

// The server decides where characters stand: an obstacle or another character on the cell
// changes nothing; only a character or a cell the client does not have is left out.
TEST(AbilityDisplacements, LandWhereTheServerSays) {
    using model::CharacterChange;
    auto placed = [](const char* id, BoardPosition cell) { return CharacterChange{CharacterChange::Position{id, cell}}; };
    struct Row {
        const char* name;
        std::vector<std::vector<CharacterChange>> answers;
        // Where "a" and "b" must end. They start at (3, 3) and (5, 3), so those values mean that
        // the character has not moved.
        BoardPosition a, b;
    };
    // Answers in separate inner lists are read in separate frames, changes in one list together.
    // The two quick casts swap "a" and "b", each moving onto a cell the other held. A target of
    // (3, 16) is off the board and leaves "a" at (3, 3).
    const std::vector<Row> rows = {
        {"onto an obstacle", {{placed("a", {8, 8})}}, {8, 8}, {5, 3}},
        {"thrown onto an obstacle", {{CharacterChange{CharacterChange::Thrown{"a", {8, 8}}}}}, {8, 8}, {5, 3}},
        {"onto another character", {{placed("a", {5, 3})}}, {5, 3}, {5, 3}},
        {"onto one killed by an earlier answer", {{CharacterChange{CharacterChange::Death{"b"}}}, {placed("a", {5, 3})}},
         {5, 3}, {5, 3}},
        {"two quick casts through each other's cells", {{placed("a", {5, 3})}, {placed("b", {3, 3})}}, {5, 3}, {3, 3}},
        {"lifted onto its carrier, thrown onto another",
         {{CharacterChange{CharacterChange::Lifted{"a", {5, 3}}}, CharacterChange{CharacterChange::Thrown{"a", {0, 0}}}}},
         {0, 0}, {5, 3}},
        {"off the board", {{placed("a", {3, 16})}}, {3, 3}, {5, 3}},
        {"an unknown character, then a move", {{placed("ghost", {1, 1}), placed("a", {4, 3})}}, {4, 3}, {5, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Displacements t;
        t.SetUp();
        t.put("caster", {0, 0}, true);  // stands at (0, 0): a throw there shares its cell
        const engine::Entity a = t.put("a", {3, 3});
        const engine::Entity b = t.put("b", {5, 3});
        t.answers(row.answers);
        EXPECT_EQ(*t.w().get<BoardPositionComponent>(a), (BoardPositionComponent{row.a.i, row.a.j}));
        EXPECT_EQ(*t.w().get<BoardPositionComponent>(b), (BoardPositionComponent{row.b.i, row.b.j}));
        // The figure follows its cell.
        EXPECT_NEAR(t.w().get<engine::Transform>(a)->translation.x, float(row.a.i), 1e-4f);
        EXPECT_NEAR(t.w().get<engine::Transform>(a)->translation.z, float(row.a.j), 1e-4f);
        // The throw has to end the lift, or the character would still count as carried.
        EXPECT_FALSE(t.w().get<CharacterLifted>(a));
    }
}

}  // namespace
}  // namespace velmorin::battle_testing
