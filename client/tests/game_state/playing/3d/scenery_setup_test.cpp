// The star field and the fog plane as a match places them, and the stars' drift.
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"

#include "engine/render/components.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace velmorin::game_state::playing::three_d {
namespace {

using namespace std::chrono_literals;

// A bare engine app with just the resources and systems the star field and fog need, so the tests
// control time completely. The first frame runs the setup; later ones only move the stars.
struct SceneryApp {
    engine::App app;
    explicit SceneryApp(std::uint64_t order) {
        app.insert_resource(engine::Time{});
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<StarsMaterial>>();
        app.init_resource<engine::Assets<BackgroundFogMaterial>>();
        common::PlayerComponent me, them;
        me.player.order = order;
        // Gives the opponent the other seat. It works for orders 0 and 1 only, since the unsigned
        // subtraction would wrap around for anything larger.
        them.player.order = 1 - order;
        app.world().spawn(me);
        app.world().spawn(them, common::Enemy{});
        // Startup systems run within the first update, so a test calls frame(0ms) once to place
        // everything; the zero delta keeps the tiles at their start positions.
        app.add_systems(engine::Startup, engine::systems(setup_skybox, setup_background_fog));
        app.add_systems(engine::Update, move_skybox);
    }
    void frame(engine::Duration delta) {
        // The time step is set by hand before each update, so the drift depends on the given delta
        // and not on how fast the test runs.
        app.world().resource_mut<engine::Time>()->delta = delta;
        app.update();
    }
    std::vector<engine::Entity> tiles() { return app.world().storage<Skybox>().entities(); }
    float x(engine::Entity tile) { return app.world().get<engine::Transform>(tile)->translation.x; }
};

TEST(Skybox, RootStandsOppositeTheCameraAndFacesIt) {
    for (std::uint64_t order : {0u, 1u}) {
        const float s = battle_corner(order);
        const engine::Transform root = skybox_root_placement(order);
        // Root and camera mirror each other through the board centre: a camera at (-0.5, 10.67,
        // -0.5) puts the root at (15.5, -10.67, 15.5).
        EXPECT_NEAR(glm::distance(root.translation, glm::vec3(15.0f - s, -10.666667f, 15.0f - s)), 0.0f, 1e-5f) << order;
        const glm::vec3 camera{s, 10.666667f, s};
        const glm::vec3 forward = root.rotation * glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::dot(forward, glm::normalize(camera - root.translation)), 1.0f, 1e-5f) << order;
        // The tiles drift along the root's x axis, so a tilted axis would make the stars climb or
        // sink as they move.
        EXPECT_NEAR((root.rotation * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f) << "its x axis is level";
        // The board centre lies half way between them.
        EXPECT_NEAR(glm::distance((camera + root.translation) * 0.5f, glm::vec3(7.5f, 0.0f, 7.5f)), 0.0f, 1e-4f);
    }
}

TEST(Skybox, EightTilesShareOneMeshAndMaterialAndFaceTheCamera) {
    SceneryApp f(1);
    f.frame(0ms);
    const auto tiles = f.tiles();
    ASSERT_EQ(tiles.size(), 8u);
    engine::World& world = f.app.world();
    std::map<std::pair<int, int>, int> columns;
    for (engine::Entity tile : tiles) {
        const engine::Transform& t = *world.get<engine::Transform>(tile);
        // Keyed by position, so two tiles in the same place would fold into one entry and fail the
        // comparison with the eight expected ones.
        columns[{int(t.translation.x), int(t.translation.y)}] = world.get<Skybox>(tile)->column;
        EXPECT_EQ(world.get<engine::Mesh3d>(tile)->handle, world.get<engine::Mesh3d>(tiles[0])->handle);
        EXPECT_EQ(world.get<engine::MeshMaterial3d<StarsMaterial>>(tile)->handle,
                  world.get<engine::MeshMaterial3d<StarsMaterial>>(tiles[0])->handle);
        // The tile's front is turned to the root's -z, which is the root's forward direction and
        // so points at the camera.
        EXPECT_NEAR((t.rotation * glm::vec3(0, 0, 1)).z, -1.0f, 1e-5f);
        EXPECT_TRUE(world.has<engine::NotShadowCaster>(tile) && world.has<engine::NotShadowReceiver>(tile));
    }
    // Tiles stand 24 apart. The column selects the start x: 0 for column 0, -24 for 1, -48 for 2
    // and 24 for 3.
    const std::map<std::pair<int, int>, int> expected{{{0, 0}, 0},   {{24, 0}, 3},  {{-24, 0}, 1},  {{0, 24}, 0},
                                                      {{0, -24}, 0}, {{-48, 0}, 2}, {{-24, 24}, 1}, {{-24, -24}, 1}};
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(world.resource<engine::Assets<StarsMaterial>>().size(), 1u);
}

TEST(Skybox, DriftsSlowlyAndSnapsBackOncePast64) {
    SceneryApp f(0);
    f.frame(0ms);
    const auto tiles = f.tiles();
    std::map<engine::Entity, float> start;
    for (engine::Entity tile : tiles) start[tile] = f.x(tile);
    f.frame(0ms);  // a paused clock moves nothing
    for (engine::Entity tile : tiles) EXPECT_EQ(f.x(tile), start[tile]);
    f.frame(10s);
    // Half a unit in ten seconds is 0.05 per second, the same for every tile, so the gaps between
    // them hold.
    for (engine::Entity tile : tiles) EXPECT_NEAR(f.x(tile), start[tile] + 0.5f, 1e-4f);

    // Exactly at 64 nothing happens; just past it every tile goes back to its column's start, unmoved that frame.
    engine::Entity lead = tiles[0];
    for (engine::Entity tile : tiles)
        if (f.app.world().get<Skybox>(tile)->column == 3) lead = tile;
    // Column 3 starts furthest along at 24, so its tile is the first to reach 64. Placing it there
    // by hand saves the 800 s of drift.
    f.app.world().get_mut<engine::Transform>(lead)->translation.x = 64.0f;
    f.frame(0ms);
    EXPECT_EQ(f.x(lead), 64.0f);
    f.app.world().get_mut<engine::Transform>(lead)->translation.x = 64.001f;
    f.frame(1s);
    // One tile past the limit resets all eight, which keeps the pattern together. The second that
    // passes in this frame is not added, so the start values match exactly.
    for (engine::Entity tile : tiles) EXPECT_EQ(f.x(tile), skybox_start_x[f.app.world().get<Skybox>(tile)->column]);
    f.frame(1s);
    EXPECT_NEAR(f.x(lead), 24.05f, 1e-4f);
}

TEST(BackgroundFog, PlaneLiesUnderTheBoardWithTheBankAroundIt) {
    SceneryApp f(0);
    f.frame(0ms);
    engine::World& world = f.app.world();
    const auto planes = world.storage<engine::MeshMaterial3d<BackgroundFogMaterial>>().entities();
    ASSERT_EQ(planes.size(), 1u);
    const engine::Entity plane = planes[0];
    EXPECT_EQ(world.get<engine::Transform>(plane)->translation, glm::vec3(8.0f, -1.01f, 8.0f));
    const auto& material = world.resource<engine::Assets<BackgroundFogMaterial>>();
    // The first two numbers repeat the plane's x and z, so moving the plane means changing the
    // material's parameters with it.
    EXPECT_EQ(material.get(world.get<engine::MeshMaterial3d<BackgroundFogMaterial>>(plane)->handle)->params,
              glm::vec4(8.0f, 8.0f, 29.0f, 29.0f));
    EXPECT_TRUE(world.has<engine::NotShadowCaster>(plane) && world.has<engine::NotShadowReceiver>(plane));
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d
