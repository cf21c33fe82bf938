// What the battle world adds around and on the board: terrain and grid, placement fire, braziers and
// the closing border, driven through the world's own plugin and the server's messages.
#include "battle_testing.hpp"
#include "game_state/playing/3d/board_grid.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/border_glyph.hpp"
#include "game_state/playing/3d/brazier.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/placement_fire.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/camera.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace velmorin::battle_testing {
namespace {

using model::NetworkServerResponse;

// Test fixture over the battle app. Give it an order and it spawns the local player and an
// opponent before any frame runs; leave the order out and the world has no player at all, which
// the tests of player-independent scenery use.
struct SceneryBattle : BattleApp {
    explicit SceneryBattle(std::optional<std::uint64_t> local_order = std::nullopt) {
        if (local_order) {
            common::PlayerComponent me, them;
            me.player.id = "me";
            me.player.order = *local_order;
            them.player.id = "them";
            // The opponent takes the other seat: order 0 faces 1, and every other order faces 0,
            // so local order 2 also gets an opponent of order 0.
            them.player.order = *local_order == 0 ? 1 : 0;
            world().spawn(me);
            // Only the opponent carries the Enemy marker. The local player is recognised by its
            // absence, as the turn test further down does when it searches for "me".
            world().spawn(them, common::Enemy{});
        }
    }
    // Only sends the board message. A test has to run frames afterwards before it can look for
    // tiles, terrain or anything attached to them.
    void board() { send(NetworkServerResponse{board_of(16, 16)}); }
    // Takes the translation from the full world transform, so the offsets of parents count. Use it
    // for parts that hang under a root or a tile, whose own Transform is local.
    glm::vec3 world_position(engine::Entity entity) { return world_transform(entity).translation; }
};

// ---- camera and light ---------------------------------------------------------------------------

TEST(BattleCameraAndLight, StandOverTheLocalCornerWithTheLightFromBehind) {
    struct Case {
        std::uint64_t order;
        float corner;
        glm::vec3 light;
        glm::vec4 quaternion;  // x, y, z, w
    };
    // The two light directions are not exact mirror images (y is -0.9544 against -0.9444), so each
    // seat needs its own numbers. Order 2 repeats the row of order 1: it shares that corner and
    // light.
    const Case cases[] = {{0, -0.5f, {0.1987f, -0.9544f, 0.2227f}, {-0.77941f, -0.06206f, 0.07820f, 0.61850f}},
                          {1, 15.5f, {-0.1987f, -0.9444f, -0.2622f}, {-0.60216f, 0.07948f, -0.06042f, 0.79211f}},
                          {2, 15.5f, {-0.1987f, -0.9444f, -0.2622f}, {-0.60216f, 0.07948f, -0.06042f, 0.79211f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        SceneryBattle battle(c.order);
        // Registered before the first frame, because the camera and light are expected to exist
        // right after it.
        battle.app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<playing::setup_cameras>());
        battle.frame();
        engine::World& w = battle.world();
        const auto cameras = battle.with<engine::Camera3d>();
        ASSERT_EQ(cameras.size(), 1u);
        const engine::Entity camera = cameras[0];
        const engine::Transform& placement = *w.get<engine::Transform>(camera);
        // The corner value serves as both x and z. With cells centred on whole numbers from 0 to
        // 15, -0.5 and 15.5 are the outer edges of the board, so the camera stands exactly above a
        // board corner.
        EXPECT_NEAR(glm::distance(placement.translation, glm::vec3(c.corner, 10.666667f, c.corner)), 0.0f, 1e-5f);
        const glm::vec3 forward = placement.rotation * glm::vec3(0, 0, -1);
        // Both vectors have unit length, so a dot product of 1 means the camera looks straight at
        // the board centre (7.5, 0, 7.5).
        EXPECT_NEAR(glm::dot(forward, glm::normalize(glm::vec3(7.5f, 0.0f, 7.5f) - placement.translation)), 1.0f, 1e-5f);
        EXPECT_TRUE(w.has<engine::MeshPickingCamera>(camera)) << "without it the board is deaf to the pointer";
        EXPECT_EQ(w.get<engine::Msaa>(camera)->samples, 4);
        EXPECT_EQ(*w.get<engine::ShadowFilteringMethod>(camera), engine::ShadowFilteringMethod::Gaussian);
        const engine::Bloom& bloom = *w.get<engine::Bloom>(camera);
        EXPECT_EQ(bloom.intensity, 0.08f);
        EXPECT_EQ(bloom.max_mip_dimension, 512u);
        const auto& ortho = std::get<engine::OrthographicProjection>(w.get<engine::Camera>(camera)->projection);
        EXPECT_EQ(ortho.near, 0.0f);
        EXPECT_EQ(ortho.far, 1000.0f);
        // 16:9, 4:3 and 5:4 windows.
        const glm::vec2 wide = engine::orthographic_area(ortho, {1920, 1080});
        // A wide window keeps the height at 18.667 and lets the width follow the aspect ratio:
        // 18.667 × 16 / 9 = 33.18, and for 4:3 18.667 × 4 / 3 = 24.89.
        EXPECT_NEAR(wide.x, 33.18f, 0.01f);
        EXPECT_NEAR(wide.y, 18.666666f, 1e-4f);
        EXPECT_NEAR(engine::orthographic_area(ortho, {1024, 768}).x, 24.89f, 0.01f);
        // At 5:4 the same height would give a width of only 23.33. The width is held at 24 instead
        // and the height grows to 24 / 1.25 = 19.2, so the view never gets narrower than the board
        // needs in these windows.
        const glm::vec2 square = engine::orthographic_area(ortho, {1280, 1024});
        EXPECT_NEAR(square.x, 24.0f, 1e-4f);
        EXPECT_NEAR(square.y, 19.2f, 1e-4f);

        const auto lights = battle.with<engine::DirectionalLight>();
        ASSERT_EQ(lights.size(), 1u);
        const engine::Transform& sun = *w.get<engine::Transform>(lights[0]);
        EXPECT_NEAR(glm::distance(sun.rotation * glm::vec3(0, 0, -1), c.light), 0.0f, 1e-3f);
        // The direction alone leaves the roll around the light's axis free; comparing the four
        // components pins that too. The sign matters here: the negated quaternion is the same
        // rotation but would fail.
        EXPECT_NEAR(glm::distance(glm::vec4(sun.rotation.x, sun.rotation.y, sun.rotation.z, sun.rotation.w), c.quaternion),
                    0.0f, 1e-4f);
        EXPECT_EQ(sun.translation, glm::vec3(0.0f, 16.0f, 0.0f));
        const engine::DirectionalLight& light = *w.get<engine::DirectionalLight>(lights[0]);
        EXPECT_EQ(light.illuminance, 22000.0f);
        EXPECT_TRUE(light.shadows_enabled);
        const engine::CascadeShadowConfig& cascades = *w.get<engine::CascadeShadowConfig>(lights[0]);
        EXPECT_EQ(cascades.num_cascades, 4u);
        // The bounds grow by a constant factor of about 2.466: 24.66 × 2.466 is 60.82, and once
        // more gives 150. Changing the first or last bound therefore moves the ones between.
        EXPECT_NEAR(cascades.far_bounds[1], 24.66f, 0.01f);
        EXPECT_NEAR(cascades.far_bounds[2], 60.82f, 0.01f);
        EXPECT_NEAR(cascades.far_bounds[3], 150.0f, 0.01f);
        EXPECT_EQ(w.resource<engine::AmbientLight>().brightness, 120.0f);
    }
}

// ---- terrain and grid ---------------------------------------------------------------------------

TEST(BoardTerrainAndGrid, TheBoardGetsOnePlaneAndOneGridAtTheirPlaces) {
    SceneryBattle battle;
    battle.frame();
    EXPECT_TRUE(battle.with<BoardTerrain>().empty()) << "nothing without a board";
    battle.board();
    // The second frame proves that spawning happens once: the counts below must still be one after
    // the systems have run again with the board present.
    battle.frame();
    battle.frame();
    const auto terrains = battle.with<BoardTerrain>();
    const auto grids = battle.with<engine::MeshMaterial3d<LineMaterial>>();
    ASSERT_EQ(terrains.size(), 1u);
    ASSERT_EQ(grids.size(), 1u);
    engine::World& w = battle.world();
    for (engine::Entity terrain : terrains) {
        // The plane is centred on the board, so its local bounds of ±8 cover -0.5 to 15.5, the
        // outer edges of the first and last cells. The tiny height keeps it just under the grid,
        // which lies at 0.0003.
        EXPECT_EQ(w.get<engine::Transform>(terrain)->translation, glm::vec3(7.5f, 0.0002f, 7.5f));
        EXPECT_TRUE(w.has<engine::NotShadowCaster>(terrain));
        const engine::Mesh* mesh = w.resource<engine::Assets<engine::Mesh>>().get(w.get<engine::Mesh3d>(terrain)->handle);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->bounds->min, glm::vec3(-8.0f, 0.0f, -8.0f));
        EXPECT_EQ(mesh->bounds->max, glm::vec3(8.0f, 0.0f, 8.0f));
    }
    for (engine::Entity grid : grids) {
        // Unlike the terrain, the grid stays at the origin in x and z, because its vertices are
        // already in board coordinates.
        EXPECT_EQ(w.get<engine::Transform>(grid)->translation, glm::vec3(0.0f, 0.0003f, 0.0f));
        const auto& lines = w.resource<engine::Assets<LineMaterial>>();
        EXPECT_EQ(lines.get(w.get<engine::MeshMaterial3d<LineMaterial>>(grid)->handle)->color,
                  glm::vec4(0.21404f, 0.21404f, 0.21404f, 0.4f));
    }
}

TEST(BoardTerrainAndGrid, TheGridIsTheCellBordersFrameIncluded) {
    const engine::Mesh mesh = build_line_mesh(board_grid_segments());
    EXPECT_EQ(mesh.topology, engine::PrimitiveTopology::LineList);
    // Sixteen cells have 17 borders in each direction, outer frame included. That makes 34
    // segments of two vertices each, 68 in all, with no index buffer to share them.
    ASSERT_EQ(mesh.positions.size(), 68u);
    EXPECT_TRUE(mesh.normals.empty() && mesh.uvs.empty() && mesh.indices.empty());
    EXPECT_EQ(mesh.positions[0], glm::vec3(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(mesh.positions[1], glm::vec3(-0.5f, 0.0f, 15.5f));
    EXPECT_EQ(mesh.positions[66], glm::vec3(-0.5f, 0.0f, 15.5f));
    EXPECT_EQ(mesh.positions[67], glm::vec3(15.5f, 0.0f, 15.5f));
    std::set<float> xs, zs;
    // The first 34 vertices are the lines of constant x and the rest those of constant z. Stepping
    // by two takes one end of each segment, which is enough since both ends share that coordinate.
    for (std::size_t k = 0; k < 34; k += 2) xs.insert(mesh.positions[k].x);
    for (std::size_t k = 34; k < 68; k += 2) zs.insert(mesh.positions[k].z);
    EXPECT_EQ(xs.size(), 17u);
    EXPECT_EQ(*xs.begin(), -0.5f);
    EXPECT_EQ(*xs.rbegin(), 15.5f);
    // Exact comparison of floats is sound here: borders at half units such as -0.5 and 15.5 have
    // exact binary values.
    EXPECT_EQ(zs, xs);
    EXPECT_TRUE(build_line_mesh({}).positions.empty());
}

// ---- placement fire -----------------------------------------------------------------------------

struct PlacementFireBattle : SceneryBattle {
    // Leaves the world with a board whose tiles already have their halos. The two frames are both
    // needed, since a halo can only be attached once its tile exists.
    PlacementFireBattle() {
        board();
        frame();  // the tiles
        frame();  // their halos
    }
    // Searches the direct children only and returns the placeholder entity if no halo is among
    // them. The tile must already have a Children component, because the pointer is dereferenced
    // without a check.
    engine::Entity halo_of(engine::Entity tile) {
        for (engine::Entity child : *world().get<engine::Children>(tile))
            if (world().has<PlacementFire>(child)) return child;
        return engine::Entity::placeholder();
    }
    // Reads the value through whichever material the halo points to at this moment. A halo
    // therefore brightens by being given another handle, not by an edit to a material that other
    // halos share.
    float intensity(engine::Entity halo) {
        const auto& store = world().resource<engine::Assets<PlacementFireMaterial>>();
        return store.get(world().get<engine::MeshMaterial3d<PlacementFireMaterial>>(halo)->handle)->params.x;
    }
    // Writes the colour state straight into the tile, bypassing pointer and server, then runs one
    // frame so the systems that follow the state can react before the caller checks.
    void set_state(engine::Entity tile, std::uint8_t state) {
        world().get_mut<CellColorState>(tile)->value = state;
        frame();
    }
};

TEST(PlacementFire, EveryTileGetsOneHiddenHaloThatLetsThePointerThrough) {
    PlacementFireBattle battle;
    const auto halos = battle.with<PlacementFire>();
    ASSERT_EQ(halos.size(), 256u);
    engine::World& w = battle.world();
    std::set<engine::Entity> parents;
    for (engine::Entity halo : halos) {
        // Collecting parents in a set catches doubled halos: 256 halos with 256 distinct parents
        // leave exactly one for each tile of the 16 × 16 board.
        parents.insert(battle.parent_of(halo));
        EXPECT_EQ(*w.get<engine::Visibility>(halo), engine::Visibility::Hidden);
        // The halo is larger than its cell and lies above it, so without this it would take
        // pointer hits meant for its own tile and the neighbouring ones.
        EXPECT_EQ(*w.get<engine::Pickable>(halo), engine::Pickable::ignore());
        EXPECT_TRUE(w.has<engine::NotShadowCaster>(halo) && w.has<engine::NotShadowReceiver>(halo));
        const engine::Transform& t = *w.get<engine::Transform>(halo);
        // This offset is local to the tile. The tile lies flat, so its local z becomes world
        // height, which is why the check at the end finds the halo at y = 0.0015 over cell (3, 9).
        EXPECT_EQ(t.translation, glm::vec3(0.0f, 0.0f, 0.001f));
        EXPECT_EQ(t.scale, glm::vec3(1.6f));
        EXPECT_EQ(battle.intensity(halo), 0.8f);
    }
    EXPECT_EQ(parents.size(), 256u) << "one per tile";
    // Lying flat over the cell, a hair above it.
    const engine::Entity halo = battle.halo_of(battle.tile_at(3, 9));
    EXPECT_NEAR(glm::distance(battle.world_position(halo), glm::vec3(3.0f, 0.0015f, 9.0f)), 0.0f, 1e-5f);
}

TEST(PlacementFire, ShowsOnPlacementCellsAndBurnsBrighterUnderThePointer) {
    PlacementFireBattle battle;
    const engine::Entity tile = battle.tile_at(4, 4);
    const engine::Entity halo = battle.halo_of(tile);
    engine::World& w = battle.world();
    struct Step {
        std::uint8_t state;
        engine::Visibility visibility;
        float intensity;
    };
    // The steps switch between 4 and 5 twice to show that the brighter fire also goes back. The
    // jump from 5 straight to 0 then checks that hiding a halo returns it to 0.8 as well, instead
    // of leaving it bright for its next appearance.
    const Step steps[] = {{4, engine::Visibility::Inherited, 0.8f}, {5, engine::Visibility::Inherited, 1.4f},
                          {4, engine::Visibility::Inherited, 0.8f}, {5, engine::Visibility::Inherited, 1.4f},
                          {0, engine::Visibility::Hidden, 0.8f},    {2, engine::Visibility::Hidden, 0.8f}};
    for (const Step& step : steps) {
        battle.set_state(tile, step.state);
        EXPECT_EQ(*w.get<engine::Visibility>(halo), step.visibility) << int(step.state);
        EXPECT_EQ(battle.intensity(halo), step.intensity) << int(step.state);
    }
    // Changing one tile must leave its neighbour's halo hidden, even though all halos share their
    // mesh and materials.
    EXPECT_EQ(*w.get<engine::Visibility>(battle.halo_of(battle.tile_at(4, 5))), engine::Visibility::Hidden);
}

TEST(PlacementFire, TheHalosShareOneMeshAndTwoMaterials) {
    PlacementFireBattle battle;
    // Counted after the first board is fully built, so any mesh the second board message created
    // would show up as a difference at the end.
    const std::size_t meshes = battle.world().resource<engine::Assets<engine::Mesh>>().size();
    battle.board();  // ignored: the match has its board
    battle.frame();
    battle.frame();
    EXPECT_EQ(battle.with<PlacementFire>().size(), 256u);
    EXPECT_EQ(battle.world().resource<engine::Assets<PlacementFireMaterial>>().size(), 2u);
    std::set<std::uint32_t> halo_meshes;
    for (engine::Entity halo : battle.with<PlacementFire>())
        halo_meshes.insert(battle.world().get<engine::Mesh3d>(halo)->handle.index);
    EXPECT_EQ(halo_meshes.size(), 1u);
    EXPECT_EQ(battle.world().resource<engine::Assets<engine::Mesh>>().size(), meshes) << "nothing for a second board";
}

// ---- braziers -----------------------------------------------------------------------------------

TEST(Braziers, ElevenOnThreeCornersThreeOfThemLit) {
    for (std::uint64_t order : {0u, 1u}) {
        SCOPED_TRACE(order);
        SceneryBattle battle(order);
        battle.frame();
        // Eleven braziers with six flames each make 66, and 88 embers are eight for each brazier
        // on average.
        EXPECT_EQ(battle.with<Flame>().size(), 66u);
        EXPECT_EQ(battle.with<Ember>().size(), 88u);
        const auto lights = battle.with<FireLight>();
        ASSERT_EQ(lights.size(), 3u);
        // Mirrored through the board centre for the other side.
        const auto mirrored = [&](glm::vec3 p) { return order == 0 ? p : glm::vec3(15.0f - p.x, p.y, 15.0f - p.z); };
        // Keyed by side, so the expected places do not depend on the order in which the lights
        // were spawned. A side without a light would read the map's default value and miss its
        // expected position.
        std::map<std::uint8_t, glm::vec3> light_at;
        std::map<std::uint8_t, float> power;
        for (engine::Entity light : lights) {
            const FireLight& fire = *battle.world().get<FireLight>(light);
            light_at[fire.side] = battle.world_position(light);
            power[fire.side] = fire.base_intensity;
            const engine::PointLight& point = *battle.world().get<engine::PointLight>(light);
            EXPECT_EQ(point.range, 16.0f);
            EXPECT_FALSE(point.shadows_enabled);
        }
        // Large corner: root at (16.1, 0, 16.1), main brazier on the 0.25 plinth, scale 0.4, light 2.75 up.
        EXPECT_NEAR(glm::distance(light_at[brazier_side_neutral], mirrored({16.1f, 0.25f + 0.4f * 2.75f, 16.1f})), 0.0f, 1e-4f);
        // Side braziers stand on the ground at scale 0.34, so their light is at 0.34 × 2.75 =
        // 0.935, against 0.25 + 1.1 = 1.35 at the large corner. For order 1 the local light moves
        // from (16, -1) to (-1, 16) in x and z.
        EXPECT_NEAR(glm::distance(light_at[brazier_side_local], mirrored({16.0f, 0.34f * 2.75f, -1.0f})), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(light_at[brazier_side_opponent], mirrored({-1.0f, 0.34f * 2.75f, 16.0f})), 0.0f, 1e-4f);
        EXPECT_EQ(power[brazier_side_neutral], 250000.0f);
        EXPECT_EQ(power[brazier_side_local], 150000.0f);

        // Small braziers: four at the large corner, two at each side corner, all unlit.
        std::map<std::uint8_t, int> flames_by_side;
        std::map<engine::Entity, std::set<float>> phases_by_brazier;
        for (engine::Entity flame : battle.with<Flame>()) {
            flames_by_side[battle.world().get<Flame>(flame)->side]++;
            phases_by_brazier[battle.parent_of(flame)].insert(battle.world().get<Flame>(flame)->phase);
        }
        // The large corner has its main brazier and four small ones, the side corners one main and
        // two small each: 30 + 18 + 18 gives the 66 flames counted above.
        EXPECT_EQ(flames_by_side[brazier_side_neutral], 5 * 6);
        EXPECT_EQ(flames_by_side[brazier_side_local], 3 * 6);
        EXPECT_EQ(flames_by_side[brazier_side_opponent], 3 * 6);
        // A set of sets folds equal members together, so two braziers with the same flame phases
        // would bring the count below eleven.
        std::set<std::set<float>> phase_sets;
        for (const auto& [brazier, phases] : phases_by_brazier) phase_sets.insert(phases);
        EXPECT_EQ(phase_sets.size(), 11u) << "no two braziers flicker alike";
        // Runs over every mesh in the world, not just those of the braziers, so a new mesh that
        // casts shadows in this setup fails here too.
        for (engine::Entity part : battle.with<engine::Mesh3d>()) {
            EXPECT_TRUE(battle.world().has<engine::NotShadowCaster>(part));
        }
    }
}

TEST(Braziers, NothingWithoutASingleLocalPlayer) {
    // No order is passed, so there is no local player and therefore no side that the corners could
    // be assigned to.
    SceneryBattle battle;
    battle.frame();
    EXPECT_TRUE(battle.with<Flame>().empty());
    EXPECT_TRUE(battle.with<FireLight>().empty());
}

TEST(Braziers, StoneRepeatsEvery1Point6WhateverTheBoxSize) {
    const engine::Mesh arm = brazier_box_mesh({3.6f, 1.0f, 1.0f});
    float lo = 1e9f, hi = -1e9f;
    for (std::size_t k = 0; k < arm.positions.size(); ++k) {
        // On the faces that look along x, the texture's u cannot run along x, so they would not
        // show the repeat over the long side. A vertex belongs to such a face when its normal has
        // almost no y or z part.
        if (std::fabs(arm.normals[k].y) < 0.5f && std::fabs(arm.normals[k].z) < 0.5f) continue;  // the x faces
        lo = std::min(lo, arm.uvs[k].x);
        hi = std::max(hi, arm.uvs[k].x);
    }
    // The box is 3.6 long and the stone repeats every 1.6, so u spans 3.6 / 1.6 = 2.25, centred on
    // zero: from -1.125 to 1.125.
    EXPECT_NEAR(lo, -1.125f, 1e-5f);
    EXPECT_NEAR(hi, 1.125f, 1e-5f);
    EXPECT_EQ(arm.tangents.size(), arm.positions.size()) << "the normal map needs them";
}

TEST(BrazierAnimation, TheSideWhoseTurnItIsRisesAndTheOtherFades) {
    BrazierActivation a;
    int frame = 0;
    // The limit of 100 frames ends the loop if the value never gets there; the frame count below
    // then fails instead of the test hanging.
    while (a.local <= 1.9f && frame < 100) {
        step_brazier_activation(a, brazier_side_local, 1.0f / 60.0f);
        ++frame;
    }
    // The count fits a step that closes 4 × dt of the remaining gap to 2. At 1/60 s each frame
    // leaves 0.9333 of it: after 43 frames the value is about 1.897, after 44 about 1.904.
    EXPECT_EQ(frame, 44);
    // Lifts the other side off zero first, so that the neutral step has two values to bring down
    // and not just one.
    a.opponent = 1.0f;
    step_brazier_activation(a, brazier_side_neutral, 0.3f);
    EXPECT_EQ(a.local, 0.0f) << "a long frame jumps to the target";
    EXPECT_EQ(a.opponent, 0.0f);
    // A quarter of a second is already enough to reach the target of 2 in one step, and the result
    // must be exactly 2, with no overshoot.
    step_brazier_activation(a, brazier_side_opponent, 0.25f);
    EXPECT_EQ(a.opponent, 2.0f);
}

TEST(BrazierAnimation, FlamesLightsAndEmbersAtTheirExamples) {
    const BrazierActivation full{2.0f, 2.0f};
    // Height flicker amplitude: over a full sweep of t, max and min of scale.y around its rest.
    const auto height_range = [&](std::uint8_t side) {
        float lo = 1e9f, hi = -1e9f, width_sum = 0.0f;
        const Flame flame{0.7f, 5.7f, side};
        // Samples 0.001 apart cover t from 0 to just under 20, long enough for the flicker to come
        // close to its extremes and for the average width to settle.
        const int samples = 20000;
        for (int k = 0; k < samples; ++k) {
            const FlamePose pose = flame_pose(flame, full, 0.001f * static_cast<float>(k));
            lo = std::min(lo, pose.scale.y);
            hi = std::max(hi, pose.scale.y);
            width_sum += pose.scale.x;
        }
        return std::tuple{lo, hi, width_sum / samples};
    };
    const auto [green_lo, green_hi, green_width] = height_range(brazier_side_local);
    // Half the sum of the extremes is the resting height, half their difference the amplitude. For
    // the local side that means heights of roughly 2.8 × 0.66 = 1.85 to 2.8 × 1.34 = 3.75.
    EXPECT_NEAR((green_hi + green_lo) / 2.0f, 2.8f, 0.05f);
    EXPECT_NEAR((green_hi - green_lo) / 2.0f / 2.8f, 0.34f, 0.02f);
    EXPECT_NEAR(green_width, 2.0f, 0.02f);
    const auto [red_lo, red_hi, red_width] = height_range(brazier_side_opponent);
    // The opponent's flames flicker harder than the local ones at the same activation, 0.58 of the
    // height against 0.34, so the two sides must not share one amplitude.
    EXPECT_NEAR((red_hi - red_lo) / 2.0f / 2.8f, 0.58f, 0.02f);
    const auto [neutral_lo, neutral_hi, neutral_width] = height_range(brazier_side_neutral);
    // Both activations are at full here, yet the neutral flames keep width 1 and a small flicker:
    // they do not respond to whose turn it is.
    EXPECT_NEAR((neutral_hi - neutral_lo) / 2.0f, 0.18f, 0.01f);
    EXPECT_NEAR(neutral_width, 1.0f, 0.01f);

    for (float t : {0.0f, 0.4f, 2.2f, 17.0f}) {
        const float at_rest = fire_light_intensity({1000.0f, brazier_side_local}, {}, t);
        // Both calls use the same t, so the flicker cancels out and only the activation's factor
        // of 5 remains. At rest the flicker stays within a fifth of the base intensity.
        EXPECT_NEAR(fire_light_intensity({1000.0f, brazier_side_local}, full, t), 5.0f * at_rest, 1e-2f);
        EXPECT_GE(at_rest, 800.0f);
        EXPECT_LE(at_rest, 1200.0f);
    }

    const Ember ember{0.0f, 0.25f, 0.4f, 1.0f};
    const EmberPose bottom = ember_pose(ember, 0.0f);
    EXPECT_NEAR(bottom.translation.y, 1.85f, 1e-6f);
    EXPECT_EQ(bottom.scale, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec2(bottom.translation.x, bottom.translation.z)), 0.4f * 0.4f, 1e-6f);
    // The time is just short of 1 / 0.25 = 4, the end of this ember's climb. By then it has risen
    // 3.2 from its start at 1.85 and shrunk to almost nothing.
    const EmberPose top = ember_pose(ember, 3.999f);
    EXPECT_NEAR(top.translation.y, 5.05f, 1e-2f);
    EXPECT_NEAR(top.scale, 0.0f, 1e-2f);
}

TEST(BrazierAnimation, FollowsWhoeverHasTheTurnInTheWorld) {
    SceneryBattle battle(0);
    battle.frame();
    engine::Entity me = engine::Entity::placeholder();
    for (engine::Entity player : battle.with<common::PlayerComponent>())
        if (!battle.world().has<common::Enemy>(player)) me = player;
    battle.world().insert(me, CurrentPlayingPlayer{});
    // Well beyond the 44 frames of 1/60 s that the activation needed above to come near its
    // target, so the flames have settled in width apart from their flicker.
    for (int k = 0; k < 120; ++k) battle.frame();
    for (engine::Entity flame : battle.with<Flame>()) {
        const Flame& f = *battle.world().get<Flame>(flame);
        const glm::vec3 scale = battle.world().get<engine::Transform>(flame)->scale;
        // The limits lie between the resting width of about 1 and the full width of about 2, with
        // room for flicker. Neutral flames share the else branch with the opponent's, as both must
        // stay narrow.
        if (f.side == brazier_side_local) {
            EXPECT_GT(scale.x, 1.7f);
        } else {
            EXPECT_LT(scale.x, 1.1f);
        }
    }
    for (engine::Entity ember : battle.with<Ember>())
        EXPECT_GE(battle.world().get<engine::Transform>(ember)->translation.y, 1.85f);
}

// ---- closing border -----------------------------------------------------------------------------

model::CellChange added_effect(std::uint64_t i, std::uint64_t j) {
    return model::CellChange{model::CellChange::NewAbilityEffectReceived{{i, j}, model::AbilityEffect{}}};
}

TEST(ClosingBorder, RingsAndDelaysSweepRoundTheBoard) {
    // The ring is the distance to the nearest board edge. For (2, 9) that is the smallest of 2, 9,
    // 13 and 6, so 2; the middle cells reach 7.
    EXPECT_EQ(border_ring_of(0, 7), 0u);
    EXPECT_EQ(border_ring_of(15, 8), 0u);
    EXPECT_EQ(border_ring_of(2, 9), 2u);
    EXPECT_EQ(border_ring_of(7, 8), 7u);
    // The delay follows the angle around the board centre, 1.2 s for a full turn. Cell (0, 7) is
    // about 0.067 rad into it, giving 0.0127 s; (15, 8) lies directly opposite, half a turn and so
    // 0.6 s later.
    EXPECT_NEAR(border_delay_of(0, 7), 0.0127f, 1e-3f);
    EXPECT_NEAR(border_delay_of(15, 8), 0.6127f, 1e-3f);
    for (std::uint64_t i = 0; i < 16; ++i) {
        for (std::uint64_t j : {0u, 15u}) {
            EXPECT_GE(border_delay_of(i, j), 0.0f);
            EXPECT_LE(border_delay_of(i, j), 1.2f);
        }
    }
}

TEST(ClosingBorder, GlyphsAndRingsEverywhereColumnsOnlyOnTheRingBeingClosed) {
    SceneryBattle battle;
    battle.board();
    battle.frame();
    NetworkServerResponse::ClosingBorder border;
    border.ring = 2;
    // The cells lie on rings 0, 1, 2 and 2, so four get a glyph and a ring but just two a column.
    // The Modify entry and the cell (16, 3), off the 16 × 16 board, add nothing.
    border.cell_changes = {added_effect(0, 5), added_effect(1, 5), added_effect(2, 5), added_effect(2, 9),
                           model::CellChange{model::CellChange::Modify{{3, 3}, model::CellState{}}},
                           added_effect(16, 3)};
    battle.send(NetworkServerResponse{border});
    battle.frame();
    std::map<std::uint8_t, int> kinds;
    for (engine::Entity fx : battle.with<BorderFx>()) {
        const BorderFx& f = *battle.world().get<BorderFx>(fx);
        kinds[f.kind]++;
        const engine::Entity tile = battle.parent_of(fx);
        const BoardPositionComponent cell = *battle.world().get<BoardPositionComponent>(tile);
        EXPECT_NE(cell, (BoardPositionComponent{3, 3})) << "a Modify spawns nothing";
        if (f.kind == border_fx_column) {
            EXPECT_EQ(border_ring_of(cell.i, cell.j), 2u);
        }
        // All kinds of effect on one cell share its delay, so they start together as the sweep
        // passes.
        EXPECT_FLOAT_EQ(f.delay, border_delay_of(cell.i, cell.j));
        if (f.kind == border_fx_glyph) {
            EXPECT_TRUE(battle.world().has<GlyphComponent>(fx));
            // The glyph carries the received effect and its own copy of the cell position, so both
            // can be read from it without going through the parent tile.
            EXPECT_EQ(battle.world().get<AbilityEffectReceived>(fx)->effects.size(), 1u);
            EXPECT_EQ(*battle.world().get<BoardPositionComponent>(fx), cell);
            EXPECT_EQ(f.target_alpha, 0.2f);
        }
        EXPECT_TRUE(battle.world().has<engine::NotShadowCaster>(fx));
    }
    EXPECT_EQ(kinds[border_fx_glyph], 4);
    EXPECT_EQ(kinds[border_fx_ring], 4);
    EXPECT_EQ(kinds[border_fx_column], 2);
}

// A message naming one cell 20,000 times lights it once; the effects share their meshes, and a
// settled glyph gives its own material back.
TEST(ClosingBorder, EachCellOncePerMessageOneWarningAndSharedMeshes) {
    SceneryBattle battle;
    battle.board();
    battle.frame();
    engine::World& w = battle.world();
    auto& materials = w.resource_mut<engine::Assets<engine::StandardMaterial>>().bypass_change_detection();
    // Drops materials nobody holds any more, so the baseline counts only those in use and the
    // comparison at the end is not blurred by leftovers.
    materials.free_unused();
    const std::size_t materials_before = materials.size();
    NetworkServerResponse::ClosingBorder border;
    border.ring = 0;
    border.cell_changes.assign(20'000, added_effect(0, 7));
    // The cell off the board stands before the last good one, which shows that a bad entry is
    // skipped and does not end the processing.
    border.cell_changes.push_back(added_effect(16, 3));
    border.cell_changes.push_back(added_effect(15, 8));
    battle.send(NetworkServerResponse{border});
    battle.frame();
    std::map<std::uint8_t, int> kinds;
    for (engine::Entity fx : battle.with<BorderFx>()) kinds[w.get<BorderFx>(fx)->kind]++;
    EXPECT_EQ(kinds[border_fx_glyph], 2);
    EXPECT_EQ(kinds[border_fx_ring], 2);
    EXPECT_EQ(kinds[border_fx_column], 2);
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn, "closing border"), 1u);
    // The number is the 19,999 repeats of (0, 7) plus the single cell off the board. All of them
    // go into one line, so a huge message cannot flood the log.
    EXPECT_EQ(battle.logs.count(engine::log::Level::Warn,
                                "Skipping 20000 of the closing border's cells: off the board or named again"),
              1u);
    // One mesh for each shape.
    std::map<std::uint8_t, std::set<std::uint32_t>> meshes;
    for (engine::Entity fx : battle.with<BorderFx>())
        meshes[w.get<BorderFx>(fx)->kind].insert(w.get<engine::Mesh3d>(fx)->handle.index);
    for (const auto& [kind, handles] : meshes) EXPECT_EQ(handles.size(), 1u) << int(kind);

    // Past their times: rings and columns gone, the glyphs settled on one shared material.
    for (int k = 0; k < 120; ++k) battle.frame();
    // The later cell, (15, 8), starts after about 0.61 s and its ring lasts 0.9 s, so 120 frames
    // of 16 ms, 1.92 s, outlast everything. Glyph entities stay but lose their BorderFx.
    EXPECT_TRUE(battle.with<BorderFx>().empty());
    const auto glyphs = battle.with<GlyphComponent>();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyphs[0])->handle,
              w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyphs[1])->handle);
    // While fading, effects hold materials of their own. Those are only gone from the count once
    // the unused ones are freed, so this has to come before the comparison.
    materials.free_unused();
    EXPECT_EQ(materials.size(), materials_before + 1) << "only the settled glyphs' one material stays";
}

TEST(ClosingBorder, EachEffectFollowsItsTimeline) {
    struct Case {
        std::uint8_t kind;
        float tau;
        float scale, z, alpha;
        bool done;
    };
    // Glyphs last 0.7, rings 0.9 and columns 0.8. A glyph overshoots to 1.15 before settling at 1,
    // and at 60% of its time 0.4 cubed = 0.064 of its fade from 0.7 to 0.2 is left: 0.2 + 0.5 ×
    // 0.064 = 0.232.
    const Case cases[] = {
        {border_fx_glyph, 0.0f, 0.0f, 0.0f, 0.7f, false},  {border_fx_glyph, 0.42f, 1.15f, 0.0f, 0.232f, false},
        {border_fx_glyph, 0.7f, 1.0f, 0.0f, 0.2f, true},    {border_fx_ring, 0.45f, 1.05f, 0.0f, 0.4f, false},
        {border_fx_ring, 0.9f, 1.8f, 0.0f, 0.0f, true},    {border_fx_column, 0.0f, 1.0f, 4.5f, 0.0f, false},
        {border_fx_column, 0.4f, 1.0f, 1.5f, 0.6f, false},  {border_fx_column, 0.8f, 1.0f, 1.5f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " at " << c.tau);
        const BorderFxPose pose = border_fx_pose(c.kind, c.tau, c.kind == border_fx_glyph ? 0.2f : 0.0f);
        // Columns move in height and the other kinds in size, so only the matching field is
        // compared. The remaining number in each row of the table is filler.
        if (c.kind == border_fx_column) {
            EXPECT_NEAR(pose.z, c.z, 1e-5f);
        } else {
            EXPECT_NEAR(pose.scale, c.scale, 1e-5f);
        }
        EXPECT_NEAR(pose.alpha, c.alpha, 1e-5f);
        EXPECT_EQ(pose.done, c.done);
    }
}

TEST(ClosingBorder, RingsAndColumnsGoTheGlyphStaysFaint) {
    SceneryBattle battle;
    battle.board();
    battle.frame();
    NetworkServerResponse::ClosingBorder border;
    border.ring = 0;
    border.cell_changes = {added_effect(0, 7)};  // delay about 0.013 s
    battle.send(NetworkServerResponse{border});
    battle.frame();
    ASSERT_EQ(battle.with<BorderFx>().size(), 3u);
    // 16 ms frames: past 0.9 s the ring and column are gone, the glyph has settled.
    for (int k = 0; k < 60; ++k) battle.frame();
    // Sixty frames make 0.96 s, just past the 0.013 s delay plus the ring's 0.9 s. Fewer frames
    // would catch the ring still fading.
    EXPECT_TRUE(battle.with<BorderFx>().empty());
    const auto glyphs = battle.with<GlyphComponent>();
    ASSERT_EQ(glyphs.size(), 1u);
    engine::World& w = battle.world();
    EXPECT_NEAR(w.get<engine::Transform>(glyphs[0])->scale.x, 1.0f, 1e-5f);
    const auto& materials = w.resource<engine::Assets<engine::StandardMaterial>>();
    const engine::StandardMaterial* glyph =
        materials.get(w.get<engine::MeshMaterial3d<engine::StandardMaterial>>(glyphs[0])->handle);
    // The faint end value is the glyph's target alpha. It shows as transparency only because the
    // material blends, which the alpha mode check below secures.
    EXPECT_NEAR(glyph->base_color.a, 0.2f, 1e-5f);
    EXPECT_TRUE(glyph->unlit);
    EXPECT_EQ(glyph->alpha_mode, engine::AlphaMode::Blend);
}

}  // namespace
}  // namespace velmorin::battle_testing
