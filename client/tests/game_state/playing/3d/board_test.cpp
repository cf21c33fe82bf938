// The board built from the server's `Board`: its entities, their places, the
// tiles' pointer observers, hover and colour, and cells that change.
#include "battle_testing.hpp"

#include "engine/picking/picking.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/player_turn.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmorin::battle_testing {
namespace {

using model::BoardPosition;
using model::NetworkServerResponse;

// Small enough to still check the tile's height of 0.0005 over the ground, which is 50 times this
// tolerance.
constexpr float eps = 1e-5f;

void expect_near(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// The handle's index tells which scene an entity shows, and the tests compare it with fixed
// numbers: 201 to 207 for ordinary blocks, 208 for the block of a cell forbidden from the start,
// 210 and 211 for obstacles. The entity must have a `SceneRoot`, as nothing is checked here.
std::uint32_t scene_index(BattleApp& battle, engine::Entity entity) {
    return battle.world().get<engine::SceneRoot>(entity)->handle.index;
}

// Checks the built hierarchy from the top down: blocks are scene roots without a parent, and each
// holds its tile, four side faces and, on a forbidden cell, an obstacle.
TEST(BoardSetUp, EveryCellHasABlockFourFacesAndAPickableTile) {
    BattleApp battle;
    battle.send(NetworkServerResponse{board_of(16, 16, {{5, 3}, {0, 15}})});
    battle.frame();
    engine::World& w = battle.world();

    // With markers required, an entity without a `Pickable` takes no part in picking. The
    // obstacles checked at the end rely on this.
    EXPECT_TRUE(w.resource<engine::MeshPickingSettings>().require_markers);
    EXPECT_EQ(battle.logs.count(engine::log::Level::Info, "Building new board..."), 1u);
    EXPECT_EQ(battle.logs.count(engine::log::Level::Debug, "Building new board done !"), 1u);

    const std::vector<engine::Entity> tiles = battle.with<CellColorState>();
    ASSERT_EQ(tiles.size(), 256u);
    // Handle indices gathered in sets show sharing by their size: 1 means that all use the same
    // asset, 256 that each has its own.
    std::set<std::uint32_t> tile_meshes, tile_materials, side_meshes, side_materials;
    std::size_t blocks = 0;
    for (engine::Entity entity : battle.with<engine::SceneRoot>()) {
        // Obstacles are scene roots too, but they hang under a block, so the parent tells them
        // from the blocks.
        if (w.get<engine::Parent>(entity)) continue;
        ++blocks;
        const engine::Children& children = *w.get<engine::Children>(entity);
        std::size_t faces = 0;
        for (engine::Entity child : children) {
            // What is left once the tile and the obstacle are skipped must be a side face.
            if (w.get<CellColorState>(child) || w.get<OccultingCell>(child)) continue;
            ++faces;
            // Faces are ignored by the pointer, so that only the tile on top of a block answers to
            // it.
            EXPECT_EQ(*w.get<engine::Pickable>(child), engine::Pickable::ignore());
            EXPECT_TRUE(w.get<engine::NotShadowCaster>(child));
            side_meshes.insert(w.get<engine::Mesh3d>(child)->handle.index);
            side_materials.insert(w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(child)->handle.index);
        }
        EXPECT_EQ(faces, 4u);
        // For a turn t about the vertical axis the quaternion has y = sin(t/2) and w = cos(t/2),
        // so atan2 gives t/2 and the factor 4/pi turns it into quarter turns: 90 degrees gives
        // pi/4, then 1.
        const float turn = std::atan2(w.get<engine::Transform>(entity)->rotation.y,
                                      w.get<engine::Transform>(entity)->rotation.w) * 4.0f / std::numbers::pi_v<float>;
        EXPECT_NEAR(turn, std::round(turn), 1e-4f) << "a quarter turn";
    }
    EXPECT_EQ(blocks, 256u);
    EXPECT_EQ(side_meshes.size(), 1u);
    EXPECT_EQ(side_materials.size(), 1u);

    for (engine::Entity tile : tiles) {
        tile_meshes.insert(w.get<engine::Mesh3d>(tile)->handle.index);
        // A tile is coloured through its material, so a shared one would paint several tiles at
        // once.
        tile_materials.insert(w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(tile)->handle.index);
        EXPECT_TRUE(w.get<AbilityEffectReceived>(tile)->effects.empty());
        EXPECT_TRUE(w.get<CellComponent>(tile));
        EXPECT_EQ(w.get<CellEventState>(tile)->value, 0);
        EXPECT_TRUE(w.get<engine::NotShadowCaster>(tile));
        EXPECT_EQ(*w.get<engine::Pickable>(tile), engine::Pickable{});
    }
    EXPECT_EQ(tile_meshes.size(), 256u) << "one mesh per tile";
    EXPECT_EQ(tile_materials.size(), 256u) << "one material per tile";

    const engine::Entity forbidden = battle.tile_at(5, 3);
    EXPECT_TRUE(w.get<ForbiddenCell>(forbidden));
    // Cell (i, j) lies at x = i and z = j. The block's origin is one unit down, and its tile ends
    // up just above height 0, where the obstacles stand.
    expect_near(battle.world_transform(forbidden).translation, {5.0f, 0.0005f, 3.0f});
    const engine::Entity block = battle.parent_of(forbidden);
    EXPECT_EQ(scene_index(battle, block), 208u);
    expect_near(w.get<engine::Transform>(block)->translation, {5.0f, -1.0f, 3.0f});
    EXPECT_FALSE(w.get<ForbiddenCell>(battle.tile_at(4, 3)));
    EXPECT_NE(scene_index(battle, battle.parent_of(battle.tile_at(4, 3))), 208u);

    const std::vector<engine::Entity> obstacles = battle.with<OccultingCell>();
    ASSERT_EQ(obstacles.size(), 2u);
    for (engine::Entity obstacle : obstacles) {
        const BoardPositionComponent& cell = *w.get<BoardPositionComponent>(obstacle);
        EXPECT_EQ(scene_index(battle, obstacle), 210u) << "a cactus outside February";
        EXPECT_TRUE(w.get<CellComponent>(obstacle));
        // World values are compared because the obstacle is a child of its block, which may be
        // turned: its own transform alone would not show where it stands or how large it is.
        const engine::Transform placed = battle.world_transform(obstacle);
        expect_near(placed.translation, {float(cell.i), 0.0f, float(cell.j)});
        expect_near(placed.scale, glm::vec3(0.5f));
        EXPECT_FALSE(w.get<engine::Pickable>(obstacle)) << "never in the pointer's way";
    }
}

// Faces between two cells stand under the neighbours' tops: only those on the board's outline are drawn,
// whatever the blocks' turns, also where a row is shorter than the one before it.
TEST(BoardSetUp, OnlyTheFacesOnTheBoardsOutlineAreDrawn) {
    // Two rows of 16 cells, the second cut to 3. The outline then has 16 faces along the first
    // row, 13 under its cells 3 to 15, 3 under the second row, and 2 at each end: 36 in all.
    NetworkServerResponse::Board l_shape = board_of(2, 16);
    l_shape.rows[1].resize(3);
    const struct {
        NetworkServerResponse::Board board;
        std::size_t drawn;
    } cases[] = {{board_of(16, 16, {{5, 3}}), 64}, {l_shape, 16 + 13 + 3 + 2 + 2}, {board_of(1, 1), 4}};
    // A fresh app for each case, because a match keeps its first board. The full board draws 4
    // times 16 faces, and the forbidden cell inside it opens none; a single cell shows all four.
    for (const auto& [board, drawn] : cases) {
        BattleApp battle;
        battle.send(NetworkServerResponse{board});
        battle.frame();
        engine::World& w = battle.world();
        std::size_t shown = 0;
        for (engine::Entity face : battle.with<engine::Mesh3d>()) {
            const engine::Pickable* pickable = w.get<engine::Pickable>(face);
            // Tiles have meshes as well; only the side faces carry the ignoring `Pickable`, so
            // this leaves the faces.
            if (!pickable || *pickable != engine::Pickable::ignore()) continue;
            const glm::vec3 at = battle.world_transform(face).translation;
            // The cell the face looks out to, half a cell beyond it.
            const glm::vec3 out = at + (at - battle.world_transform(battle.parent_of(face)).translation) * 0.99f;
            // For the block at (0, 0) the face at x = 0.5 looks out to 0.5 + 0.495 = 0.995, which
            // rounds to cell 1; the opposite face gives -1, off the board. Working from world
            // positions makes the result independent of the block's turn.
            const long i = std::lround(out.x), j = std::lround(out.z);
            // The order of the tests matters: negatives go first because the cast would turn -1
            // into a huge index, and the row must exist before its length is read. Each row is
            // measured by its own length, which the cut row needs.
            const bool beyond_board = i < 0 || j < 0 || std::size_t(j) >= board.rows.size() ||
                                      std::size_t(i) >= board.rows[std::size_t(j)].size();
            const bool hidden = *w.get<engine::Visibility>(face) == engine::Visibility::Hidden;
            EXPECT_EQ(hidden, !beyond_board) << "face at " << at.x << ", " << at.z;
            shown += hidden ? 0 : 1;
        }
        EXPECT_EQ(shown, drawn);
    }
}

TEST(BoardSetUp, ObstaclesAreChristmasTreesOnlyInFebruary) {
    // December is listed on purpose: it gets the cactus, 210, like January, and only month 2 gives
    // 211.
    for (auto [month, scene] : std::vector<std::pair<unsigned, std::uint32_t>>{{2, 211}, {12, 210}, {1, 210}}) {
        SCOPED_TRACE(month);
        BattleApp battle(GameState::Playing, month);
        battle.send(NetworkServerResponse{board_of(2, 2, {{1, 1}})});
        battle.frame();
        ASSERT_EQ(battle.with<OccultingCell>().size(), 1u);
        EXPECT_EQ(scene_index(battle, battle.with<OccultingCell>()[0]), scene);
    }
}

TEST(BoardSetUp, TheSeedFixesTheBlocksAndTheirTurns) {
    // Lists the scene and turn of each block row by row, so comparing two results compares the
    // boards cell by cell.
    auto layout = [](std::uint64_t seed) {
        BattleApp battle(GameState::Playing, 6, seed);
        battle.send(NetworkServerResponse{board_of(16, 16)});
        battle.frame();
        std::vector<std::pair<std::uint32_t, float>> blocks;
        std::set<std::uint32_t> scenes;
        for (std::uint64_t j = 0; j < 16; ++j)
            for (std::uint64_t i = 0; i < 16; ++i) {
                const engine::Entity block = battle.parent_of(battle.tile_at(i, j));
                blocks.emplace_back(scene_index(battle, block), battle.world().get<engine::Transform>(block)->rotation.y);
                scenes.insert(scene_index(battle, block));
            }
        // No cell is forbidden here, so 208 must be absent, while 256 draws are expected to bring
        // up all seven ordinary blocks.
        EXPECT_EQ(scenes, (std::set<std::uint32_t>{201, 202, 203, 204, 205, 206, 207}));
        return blocks;
    };
    // Both calls build their own app, so equality shows that the seed alone decides the layout.
    EXPECT_EQ(layout(11), layout(11));
    EXPECT_NE(layout(11), layout(12));
}

// A match has one 16 by 16 board, its terrain and its grid, whatever the server sends: a board
// past 16 on a side or without a cell is refused, and one that comes once the board stands is ignored.
TEST(BoardSetUp, OneBoardWhateverArrives) {
    using Frames = std::vector<std::vector<NetworkServerResponse>>;
    const NetworkServerResponse full{board_of(16, 16)};
    // `terrains` is also the expected number of grids and of building logs, since these come once
    // with an accepted board and not at all without one.
    struct Row {
        const char* name;
        Frames frames;
        std::size_t tiles, terrains;
        std::size_t refused, ignored;
    };
    // The first valid board wins, even within one frame. A refused board does not use up the
    // match's place: after 17 rows are refused, the full board is still built. Once a board
    // stands, a board of 65 rows counts as ignored and not as refused, so the standing board is
    // looked at before the size. The row without cells sends two bad boards, one with an empty row
    // and one with no rows, hence two refusals.
    const std::vector<Row> rows = {
        {"the board", {{full}}, 256, 1, 0, 0},
        {"a smaller board", {{NetworkServerResponse{board_of(3, 2)}}}, 6, 1, 0, 0},
        {"two boards in one frame", {{full, NetworkServerResponse{board_of(3, 2)}}}, 256, 1, 0, 1},
        {"a board again later", {{full}, {full}}, 256, 1, 0, 1},
        {"a refused board once the board stands", {{full}, {NetworkServerResponse{board_of(65, 1)}}}, 256, 1, 0, 1},
        {"too many rows, then the board", {{NetworkServerResponse{board_of(17, 16)}}, {full}}, 256, 1, 1, 0},
        {"too many cells in a row", {{NetworkServerResponse{board_of(16, 17)}}}, 0, 0, 1, 0},
        {"no cell", {{NetworkServerResponse{board_of(1, 0)}, NetworkServerResponse{board_of(0, 0)}}}, 0, 0, 2, 0},
        {"no board", {{NetworkServerResponse{NetworkServerResponse::PlayerGold{"a", 3}}}}, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BattleApp battle;
        for (const std::vector<NetworkServerResponse>& frame : row.frames) {
            for (const NetworkServerResponse& response : frame) battle.send(response);
            battle.frame();
        }
        battle.frame();  // the terrain and the grid follow the built board
        EXPECT_EQ(battle.with<CellColorState>().size(), row.tiles);
        EXPECT_EQ(battle.with<BoardTerrain>().size(), row.terrains);
        EXPECT_EQ(battle.with<engine::MeshMaterial3d<LineMaterial>>().size(), row.terrains);
        EXPECT_EQ(battle.logs.count(engine::log::Level::Info, "Building new board..."), row.terrains);
        EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "Refusing the server's board"), row.refused);
        EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "Ignoring the server's board: the match has its board"),
                  row.ignored);
    }
}

// The expectation comes from `is_battle_state` rather than from a second list, so a state added
// there must also be one in which the board is built.
TEST(BoardSetUp, RunsOnlyInTheBattleAndItsGameOverStates) {
    for (GameState state : {GameState::Playing, GameState::GameOverVictory, GameState::GameOverDefeat,
                            GameState::GameOverAborted, GameState::Home, GameState::ServerUnavailable,
                            GameState::MatchMaking}) {
        SCOPED_TRACE(to_string(state));
        BattleApp battle(state);
        battle.send(NetworkServerResponse{board_of(1, 1)});
        battle.frame();
        EXPECT_EQ(battle.with<CellColorState>().size(), is_battle_state(state) ? 1u : 0u);
    }
}

// Two neighbouring tiles and a record of the board events they cause. Tests trigger pointer events
// on a tile, run a frame, then check both the recorded events and the tiles' hover values.
struct HoverBoard : ::testing::Test {
    BattleApp battle;
    engine::Entity a, b;
    std::vector<BoardEvent> seen;

    void SetUp() override {
        // One row of two cells, so the tiles are (0, 0) and (1, 0).
        battle.send(NetworkServerResponse{board_of(1, 2)});
        battle.frame();
        a = battle.tile_at(0, 0);
        b = battle.tile_at(1, 0);
        // The recorder reads the same messages as the game, so `seen` grows only when a frame runs
        // and keeps the order in which they were written.
        battle.app.add_systems(engine::Update, [this](engine::MessageReader<BoardEvent> events) {
            for (const BoardEvent& event : events.read()) seen.push_back(event);
        });
    }
    std::uint8_t hover(engine::Entity tile) { return battle.world().get<CellEventState>(tile)->value; }
    // The tests need only some live entity to name as the pointer, so the world's first one
    // serves.
    engine::Entity pointer() { return battle.world().entities().front(); }
};

// Leaving the first tile and entering the second fall in the same frame, and both must take effect
// in it. The first entry is `seen[0]`, so the move gives entries 1 and 2, with the leaving first.
TEST_F(HoverBoard, ThePointerMovingOnLeavesOnlyTheNewTileHovered) {
    engine::World& w = battle.world();
    w.trigger_targets(engine::PointerOver{pointer(), {}}, a);
    battle.frame();
    EXPECT_EQ(hover(a), 1);
    w.trigger_targets(engine::PointerOut{pointer()}, a);
    w.trigger_targets(engine::PointerOver{pointer(), {}}, b);
    battle.frame();
    EXPECT_EQ(hover(a), 0);
    EXPECT_EQ(hover(b), 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].kind, BoardEventKind::PointerLeft);
    EXPECT_EQ(seen[1].tile, a);
    EXPECT_EQ(seen[2].kind, BoardEventKind::PointerEntered);
    EXPECT_EQ(seen[2].tile, b);

    // A press changes no hover; an event about a tile that is gone changes nothing.
    w.trigger_targets(engine::PointerPress{pointer(), engine::MouseButton::Left, {}}, b);
    w.write_message(BoardEvent{BoardEventKind::PointerLeft, engine::Entity::placeholder()});
    battle.frame();
    EXPECT_EQ(hover(b), 1);
}

// An open panel is recognised by an entity with `AddHeroContainer`, which the test spawns bare and
// despawns again. The single event at the end shows two things: the press made under the panel was
// dropped and not kept for later, and a right press counts like a left one.
TEST_F(HoverBoard, PressesReachTheBoardOnlyWhileTheAddHeroPanelIsClosed) {
    engine::World& w = battle.world();
    const engine::Entity panel = w.spawn(AddHeroContainer{});
    w.trigger_targets(engine::PointerPress{pointer(), engine::MouseButton::Left, {}}, a);
    battle.frame();
    EXPECT_TRUE(seen.empty());
    w.despawn(panel);
    w.trigger_targets(engine::PointerPress{pointer(), engine::MouseButton::Right, {}}, a);
    battle.frame();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, BoardEventKind::Pressed);
    EXPECT_EQ(seen[0].tile, a);
}

TEST_F(HoverBoard, EachColourStatePaintsOnlyItsTile) {
    // The list is indexed by the value of `CellColorState`, so its order must follow the states 0
    // to 6. Entry 0 is fully transparent.
    const std::vector<engine::Color> colours = {
        engine::Color::linear(0, 0, 0, 0),          engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.3f),
        engine::Color::srgb(0.25f, 0.25f, 0.6f, 0.5f), engine::Color::srgb(0.6f, 0.6f, 0.8f, 0.5f),
        engine::Color::srgb(0.4f, 0.1f, 0.1f, 0.8f),  engine::Color::srgb(0.5f, 0.2f, 0.2f, 0.8f),
        engine::Color::srgb(0.2f, 0.7f, 0.9f, 0.5f)};
    engine::World& w = battle.world();
    // Returns a copy looked up through the handle at each call, so the checks see the material as
    // the last frame left it.
    auto material = [&](engine::Entity tile) {
        return *w.resource<engine::Assets<engine::StandardMaterial>>().get(
            w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(tile)->handle);
    };
    EXPECT_EQ(material(a).alpha_mode, engine::AlphaMode::Blend);
    // State 0 comes last so that the tile goes from painted back to clear. At the start it would
    // pass without any painting, as that is how tiles begin.
    for (std::uint8_t state : {1, 2, 3, 4, 5, 6, 0}) {
        SCOPED_TRACE(int(state));
        w.get_mut<CellColorState>(a)->value = state;
        battle.frame();
        EXPECT_EQ(material(a).base_color, colours[state]);
        // The neighbour stays in state 0 throughout, so a material shared between tiles would show
        // up here.
        EXPECT_EQ(material(b).base_color, colours[0]);
        EXPECT_EQ(material(a).alpha_mode, engine::AlphaMode::Blend);
        EXPECT_FALSE(material(a).base_color_texture.is_valid());
    }
}

// A 3 by 3 board with one forbidden cell. `act` spawns an ability action carrying cell changes and
// leaves it pending; `land` marks it applied, and the next frame must carry the changes out.
struct CellChanges : ::testing::Test {
    BattleApp battle;
    void SetUp() override {
        battle.send(NetworkServerResponse{board_of(3, 3, {{2, 2}})});
        battle.frame();
    }
    engine::Entity act(std::vector<model::CellChange> changes) {
        AbilityActionComponent action;
        action.cell_changes = std::move(changes);
        return battle.world().spawn(std::move(action), AbilityActionState::Pending);
    }
    // Its impact: the state lands with it.
    void land(engine::Entity action) {
        *battle.world().get_mut<AbilityActionState>(action) = AbilityActionState::Applied;
        // The state already reads `Applied` when the marker goes in, and no frame runs between the
        // two, so no system sees one without the other.
        battle.world().insert(action, AbilityActionLanded{});
    }
    static model::CellChange modify(BoardPosition cell, model::CellState state) {
        return model::CellChange{model::CellChange::Modify{cell, std::move(state)}};
    }
    // Counts instead of only looking for one, so that a second obstacle on the same cell is
    // noticed.
    std::size_t obstacles_at(std::uint64_t i, std::uint64_t j) {
        std::size_t count = 0;
        for (engine::Entity obstacle : battle.with<OccultingCell>())
            if (*battle.world().get<BoardPositionComponent>(obstacle) == BoardPositionComponent{i, j}) ++count;
        return count;
    }
};

TEST_F(CellChanges, CellsChangeWhenTheActionLandsAndNotBefore) {
    const model::CellState forbidden{model::CellState::Forbidden{}};
    const model::CellState empty{model::CellState::Empty{}};
    // One action covers the cases together: an empty cell forbidden, a forbidden cell cleared and
    // then named again, and (9, 9), which lies off the board and must not stop the others.
    const engine::Entity action = act({modify({0, 1}, forbidden), modify({2, 2}, empty), modify({2, 2}, forbidden),
                                       modify({9, 9}, forbidden)});
    // The action is still pending in this frame, so its changes must wait.
    battle.frame();
    EXPECT_EQ(obstacles_at(0, 1), 0u);

    land(action);
    battle.frame();
    engine::World& w = battle.world();
    EXPECT_TRUE(w.get<ForbiddenCell>(battle.tile_at(0, 1)));
    ASSERT_EQ(obstacles_at(0, 1), 1u);
    const engine::Entity block = battle.parent_of(battle.tile_at(0, 1));
    // Block 208 belongs only to cells forbidden when the board is built. A cell forbidden later
    // keeps its ordinary block and gains an obstacle.
    EXPECT_NE(scene_index(battle, block), 208u) << "the block stays";
    for (engine::Entity obstacle : battle.with<OccultingCell>()) {
        if (*w.get<BoardPositionComponent>(obstacle) != BoardPositionComponent{0, 1}) continue;
        EXPECT_EQ(battle.parent_of(obstacle), block) << "turned with the block";
        expect_near(battle.world_transform(obstacle).translation, {0.0f, 0.0f, 1.0f});
    }
    // The cell forbidden from the start was cleared and, seen in the same run, not forbidden again.
    EXPECT_EQ(obstacles_at(2, 2), 0u);
    EXPECT_FALSE(w.get<ForbiddenCell>(battle.tile_at(2, 2)));
    // The reverse holds too: clearing the cell takes away the marker and the obstacle but leaves
    // its block.
    EXPECT_EQ(scene_index(battle, battle.parent_of(battle.tile_at(2, 2))), 208u);

    // Forbidding a forbidden cell adds no second obstacle.
    const engine::Entity again = act({modify({0, 1}, forbidden)});
    // This is a new action, so the changes are really handled again and not skipped as already
    // done; the cell's own state is what prevents the second obstacle.
    land(again);
    battle.frame();
    EXPECT_EQ(obstacles_at(0, 1), 1u);
}

model::Player player(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.order = order;
    return out;
}

// The turn is a marker on one player. With no marker present, a frame gives it to the player of
// smallest order; an `EndTurn` moves it to the player with the named id.
TEST(PlayerTurn, TheSmallestOrderStartsAndEndTurnHandsTheMarkerOn) {
    BattleApp battle;
    engine::World& w = battle.world();
    battle.frame();
    EXPECT_TRUE(battle.with<CurrentPlayingPlayer>().empty()) << "no player, no turn";

    // The player with the larger order is spawned first, so a rule based on spawn order would pick
    // the wrong one.
    const engine::Entity second = w.spawn(common::PlayerComponent{player("b", 1)}, common::Enemy{});
    const engine::Entity first = w.spawn(common::PlayerComponent{player("a", 0)});
    battle.frame();
    EXPECT_EQ(battle.with<CurrentPlayingPlayer>(), std::vector<engine::Entity>{first});

    battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{"b", 0, {}}});
    battle.frame();
    EXPECT_EQ(battle.with<CurrentPlayingPlayer>(), std::vector<engine::Entity>{second});
    // Removal of the old marker is asked for through a component on the player, and that request
    // must itself be gone when the frame ends, or it would take away a marker given later.
    EXPECT_TRUE(w.get<common::RemoveComponent<CurrentPlayingPlayer>>(first) == nullptr) << "cleared in Last";

    // An id that differs in case is nobody's: the turn goes back to the first player next frame.
    battle.send(NetworkServerResponse{NetworkServerResponse::EndTurn{"A", 0, {}}});
    battle.frame();
    // The marker is taken from "b" although nobody receives it, which leaves the frame without a
    // current player and lets the starting rule apply again in the next one.
    EXPECT_TRUE(battle.with<CurrentPlayingPlayer>().empty());
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "The turn of player A goes to nobody: no such player"), 1u);
    battle.frame();
    EXPECT_EQ(battle.with<CurrentPlayingPlayer>(), std::vector<engine::Entity>{first});
}

}  // namespace
}  // namespace velmorin::battle_testing
