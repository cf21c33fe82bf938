/*
 * Runs the animation plugin inside a small app and checks what it does to entity transforms. A
 * test spawns entities named like the fixture's nodes, gives the root a player with a graph of
 * clips, and updates the app frame by frame. The clock is stepped by hand, 100 ms per update, so
 * poses can be worked out without real time. Curves find their entities by name path below the
 * player's entity, so names and parents must match the clip.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/gltf/animation_import.hpp"
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/gltf/gltf.hpp"
#include "engine/scene/transform.hpp"
#include "test_model.hpp"
#include "engine/time/time.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct Rig {
    Entity root, hip, head;
};

// The fixture's armature as entities: Armature > Hip > Head.
Rig spawn_rig(World& world, glm::vec3 at) {
    Rig rig;
    rig.root = world.spawn(Name("Armature"), Transform::from_translation(at));
    rig.hip = world.spawn(Name("Hip"), Transform::from_xyz(0, 1, 0), Parent{rig.root});
    rig.head = world.spawn(Name("Head"), Transform::from_xyz(0, 0.5f, 0), Parent{rig.hip});
    return rig;
}

struct AnimationApp : ::testing::Test {
    App app;
    Handle<AnimationClip> walk, wave;

    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on both clip
    // handles.
    void SetUp() override {
        app.add_plugin(MinimalPlugins{});
        app.insert_resource(TimeUpdateStrategy::manual(100ms));
        app.add_plugin(TransformPlugin{});
        app.add_plugin(AnimationPlugin{});
        auto model = gltf::load_gltf(test_model::bytes_of(test_model::gltf_text()), "fixture");
        ASSERT_TRUE(model) << model.error();
        auto clips = app.world().resource_mut<Assets<AnimationClip>>();
        walk = clips->add(clip_from_gltf(*model, 0).value());
        wave = clips->add(clip_from_gltf(*model, 1).value());
    }

    // A graph of the given clips on `entity`; returns the node indices.
    std::vector<AnimationNodeIndex> give_player(Entity entity, std::vector<Handle<AnimationClip>> clips) {
        // Node i of the result plays clip i, as the nodes are added in the order of `clips`.
        // Nothing plays until a test calls play() on the new player.
        AnimationGraph graph;
        std::vector<AnimationNodeIndex> nodes;
        for (auto clip : clips) nodes.push_back(graph.add_clip(clip));
        auto handle = app.world().resource_mut<Assets<AnimationGraph>>()->add(std::move(graph));
        app.world().insert(entity, AnimationPlayer{}, AnimationGraphHandle{handle});
        return nodes;
    }
    // Dereferences the lookup unchecked: the entity must already have been given a player.
    AnimationPlayer& player(Entity e) { return *app.world().get_mut<AnimationPlayer>(e); }
    glm::vec3 translation(Entity e) { return app.world().get<Transform>(e)->translation; }
    float elapsed() { return app.world().resource<Time>().elapsed_secs(); }
};

void expect_vec3(glm::vec3 actual, glm::vec3 expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

TEST_F(AnimationApp, PosesTargetsByNamePathBeforeTransformsPropagate) {
    Rig rig = spawn_rig(app.world(), {10, 0, 0});
    auto nodes = give_player(rig.root, {walk});
    player(rig.root).play(nodes[0]).repeat_forever();
    for (int i = 0; i < 5; ++i) app.update();
    // Position in the clip = the virtual time that passed while the player existed.
    const float t = elapsed();
    ASSERT_GT(t, 0.0f);
    const float seek = player(rig.root).animation(nodes[0])->seek_time;
    EXPECT_NEAR(seek, t, 1e-4f);
    // Walk moves the hip from x = 0 to x = 1 over its first second, so x equals the seek time as
    // long as the five updates stay within that second.
    expect_vec3(translation(rig.hip), {seek, 1, 0});
    // The head's world place already follows the hip's new pose in the same frame.
    const GlobalTransform* head = app.world().get<GlobalTransform>(rig.head);
    ASSERT_NE(head, nullptr);
    // Walk only scales the head, so its offset from the hip stays (0, 0.5, 0). Had transforms been
    // propagated before posing, the head's global place would lag a frame behind this.
    const glm::vec4 head_in_root = app.world().get<Transform>(rig.hip)->compute_matrix() * glm::vec4(0, 0.5f, 0, 1);
    expect_vec3(head->translation(), glm::vec3(10, 0, 0) + glm::vec3(head_in_root));
}

TEST_F(AnimationApp, EachInstanceIsDrivenByItsOwnPlayer) {
    Rig a = spawn_rig(app.world(), {0, 0, 0});
    Rig b = spawn_rig(app.world(), {5, 0, 0});
    auto na = give_player(a.root, {walk});
    auto nb = give_player(b.root, {walk});
    player(a.root).play(na[0]).repeat_forever();
    app.update();
    app.update();
    // At 1.5 s walk is half-way from (1, 1, 0) to (1, 2, 0), so this hip belongs at (1, 1.5, 0),
    // while the other rig goes on from its own seek time.
    player(b.root).play(nb[0]).repeat_forever().seek_to(1.5f).pause();
    app.update();
    expect_vec3(translation(b.hip), {1, 1.5f, 0});  // paused at 1.5 s, posed all the same
    app.update();
    expect_vec3(translation(b.hip), {1, 1.5f, 0});
    EXPECT_NEAR(translation(a.hip).x, player(a.root).animation(na[0])->seek_time, 1e-4f);
    EXPECT_GT(translation(a.hip).x, 0.2f);
}

TEST_F(AnimationApp, AdvancesOnTheVirtualClock) {
    Rig rig = spawn_rig(app.world(), {0, 0, 0});
    auto nodes = give_player(rig.root, {wave});
    player(rig.root).play(nodes[0]);
    app.update();
    // The baseline is taken after the first update, so that only the slowed frames count: 100 ms
    // at a quarter speed is 25 ms each, 0.05 s for two.
    const float before = player(rig.root).animation(nodes[0])->seek_time;
    app.world().resource_mut<Time>()->set_relative_speed(0.25);
    app.update();
    app.update();
    EXPECT_NEAR(player(rig.root).animation(nodes[0])->seek_time - before, 2 * 0.025f, 1e-5f);
    app.world().resource_mut<Time>()->pause();
    app.update();
    EXPECT_NEAR(player(rig.root).animation(nodes[0])->seek_time - before, 2 * 0.025f, 1e-5f);
}

TEST_F(AnimationApp, SwitchingClipsIsImmediateAndOnceClipsFinish) {
    Rig rig = spawn_rig(app.world(), {0, 0, 0});
    auto nodes = give_player(rig.root, {walk, wave});
    player(rig.root).play(nodes[0]).repeat_forever();
    app.update();
    AnimationPlayer& p = player(rig.root);
    p.stop_all();
    p.play(nodes[1]);  // once, 2 s
    app.update();
    // The wave poses the head alone; the hip keeps where the walk left it.
    const float seek = player(rig.root).animation(nodes[1])->seek_time;
    EXPECT_NEAR(translation(rig.head).y, 0.5f, 1e-5f);
    EXPECT_GT(seek, 0.0f);
    // 25 updates of 0.1 s add 2.5 s, past the clip's 2 s, so the single run must complete and stay
    // on its last key, (2, 0.5, 0).
    for (int i = 0; i < 25; ++i) app.update();
    const ActiveAnimation* a = player(rig.root).animation(nodes[1]);
    EXPECT_TRUE(a->is_finished());
    EXPECT_EQ(a->completions, 1u);
    expect_vec3(translation(rig.head), {2, 0.5f, 0});  // the last pose is held
}

TEST_F(AnimationApp, MissingTargetsAndUnloadedClipsAreSkipped) {
    // No "Head" below the hip: the head curve has nowhere to go.
    Entity root = app.world().spawn(Name("Armature"), Transform{});
    Entity hip = app.world().spawn(Name("Hip"), Transform{}, Parent{root});
    // The second node has a default handle that no clip was added for. Its seek time stays at 0,
    // while the walk node beside it still moves the hip.
    auto nodes = give_player(root, {walk, Handle<AnimationClip>{}});
    player(root).play(nodes[0]).repeat_forever();
    player(root).play(nodes[1]).repeat_forever();
    app.update();
    app.update();
    EXPECT_GT(translation(hip).x, 0.0f);
    EXPECT_FLOAT_EQ(player(root).animation(nodes[1])->seek_time, 0.0f);  // waits for its clip
}

TEST_F(AnimationApp, AnnouncesEachAddedPlayerOnce) {
    // Collects across frames: the list is never cleared, so an announcement repeated in the second
    // or third update would show up as an extra entity.
    struct Seen {
        std::vector<Entity> players;
    };
    app.init_resource<Seen>();
    app.add_systems(Update, [](MessageReader<AnimationPlayerAdded> added, ResMut<Seen> seen) {
        for (const AnimationPlayerAdded& a : added.read()) seen->players.push_back(a.player);
    });
    Rig rig = spawn_rig(app.world(), {0, 0, 0});
    give_player(rig.root, {walk});
    app.update();
    app.update();
    app.update();
    EXPECT_EQ(app.world().resource<Seen>().players, std::vector<Entity>{rig.root});
}

}  // namespace
