/*
 * Loads the hand-written fixture model and checks what spawning it puts into a world, along two
 * routes. SpawnApp parses the GLB itself, registers its render assets once and calls
 * spawn_gltf_scene directly, so the result can be compared with the fixture's numbers.
 * GltfAssetsApp goes through the asset server and SceneRoot entities, where loading has to settle
 * and a frame has to run before the nodes exist. Scene, node and animation indices used here are
 * positions in the fixture's JSON, so reordering it there changes what these tests expect.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/gltf/animation_import.hpp"
#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "test_model.hpp"
#include "engine/time/time.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct SpawnApp : ::testing::Test {
    App app;
    gltf::GltfModel model;
    GltfRenderAssets assets;

    void SetUp() override {
        app.add_plugin(MinimalPlugins{});
        // Time moves by a fixed 100 ms per update instead of following the real clock, so clip
        // positions do not depend on how fast the machine is.
        app.insert_resource(TimeUpdateStrategy::manual(100ms));
        app.add_plugin(TransformPlugin{});
        app.add_plugin(AnimationPlugin{});
        // The stores have to exist before add_gltf_render_assets below, which is handed all three.
        app.init_resource<Assets<Mesh>>();
        app.init_resource<Assets<StandardMaterial>>();
        app.init_resource<Assets<Image>>();
        auto loaded = gltf::load_gltf(test_model::glb(), "fixture");
        // On failure this returns from SetUp before the result is dereferenced, and googletest
        // then skips the test body.
        ASSERT_TRUE(loaded) << loaded.error();
        model = std::move(*loaded);
        World& w = app.world();
        assets = add_gltf_render_assets(model, w.resource<Assets<Mesh>>(), w.resource<Assets<StandardMaterial>>(),
                                        w.resource<Assets<Image>>());
    }
    World& world() { return app.world(); }
    // Searches direct children only, so deeper nodes are reached by nesting calls, as with Hip and
    // then Head. Each child visited must carry a Name. A miss is recorded as a non-fatal failure
    // and yields the placeholder entity, so the calling test runs on.
    Entity child_named(Entity parent, const std::string& name) {
        if (const Children* children = world().get<Children>(parent))
            for (Entity c : *children)
                if (world().get<Name>(c)->value == name) return c;
        ADD_FAILURE() << "no child " << name;
        return Entity::placeholder();
    }
};

TEST_F(SpawnApp, BuildsTheHierarchyMeshesMaterialsAndSkin) {
    Entity character = world().spawn(Transform::from_xyz(3, 0, 4));
    // The returned roots are the scene's top nodes, now parented to the character; the character
    // itself is not among them.
    const std::vector<Entity> roots = spawn_gltf_scene(world(), character, model, assets, 0).value();
    ASSERT_EQ(roots.size(), 1u);
    const Entity armature = roots[0];
    EXPECT_EQ(world().get<Name>(armature)->value, "Armature");
    EXPECT_EQ(world().get<Parent>(armature)->get(), character);
    EXPECT_NE(world().get<AnimationPlayer>(armature), nullptr);  // the animated root
    const Entity hip = child_named(armature, "Hip");
    const Entity head = child_named(hip, "Head");
    EXPECT_EQ(world().get<Transform>(hip)->translation, glm::vec3(0, 1, 0));
    EXPECT_EQ(world().get<AnimationPlayer>(hip), nullptr);

    // The mesh sits one level below its node: the primitive gets its own entity, named after the
    // node plus the primitive's index.
    const Entity primitive = child_named(child_named(armature, "Body"), "Body.0");
    const Mesh* mesh = world().resource<Assets<Mesh>>().get(world().get<Mesh3d>(primitive)->handle);
    ASSERT_NE(mesh, nullptr);
    // Two triangles of three indices each; the quad's four vertices are shared between them.
    EXPECT_EQ(mesh->indices.size(), 6u);
    EXPECT_EQ(validate_mesh(*mesh), "");
    const StandardMaterial* material =
        world().resource<Assets<StandardMaterial>>().get(world().get<MeshMaterial3d<>>(primitive)->handle);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->base_color, Color::linear(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(material->metallic, 0.25f);
    EXPECT_TRUE(material->double_sided);
    EXPECT_EQ(material->alpha_mode, AlphaMode::Blend);  // MASK
    // The factor (1, 1, 0) is meant through an emissive texture the material cannot hold.
    EXPECT_EQ(material->emissive, glm::vec4(0, 0, 0, 1));
    const Assets<Image>& images = world().resource<Assets<Image>>();
    ASSERT_NE(images.get(material->base_color_texture), nullptr);
    // Both material slots name the same texture in the fixture, yet the formats differ: colour is
    // stored as sRGB, while normals are plain numbers that an sRGB decode would distort.
    EXPECT_EQ(images.get(material->base_color_texture)->format, ImageFormat::Rgba8Srgb);
    EXPECT_EQ(images.get(material->normal_map_texture)->format, ImageFormat::Rgba8Unorm);
    // The fixture's sampler asks for magFilter 9728, which is NEAREST in glTF.
    EXPECT_EQ(images.get(material->normal_map_texture)->sampler.mag_filter, FilterMode::Nearest);

    const SkinJoints* skin = world().get<SkinJoints>(primitive);
    ASSERT_NE(skin, nullptr);
    // Order matters here: a vertex's joint index points into this list, not into the model's
    // nodes. The fixture's skin lists nodes 1 and 2, so index 0 is Hip and 1 is Head.
    EXPECT_EQ(skin->joints, (std::vector<Entity>{hip, head}));
    EXPECT_EQ(skin->inverse_bind_matrices.size(), 2u);
    // The instance's list is indexed by glTF node number, and Head is node 2.
    EXPECT_EQ(world().get<GltfSceneInstance>(character)->nodes[2], head);
    // The same skin for the GPU, and the mesh carries a joint and a weight per vertex.
    const MeshSkin* gpu_skin = world().get<MeshSkin>(primitive);
    ASSERT_NE(gpu_skin, nullptr);
    EXPECT_EQ(gpu_skin->joints, skin->joints);
    const Mesh* skinned = world().resource<Assets<Mesh>>().get(world().get<Mesh3d>(primitive)->handle);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->joint_indices.size(), skinned->positions.size());
    EXPECT_EQ(skinned->joint_weights.size(), skinned->positions.size());

    // Index 1 is one past the only scene. The failure comes back as a value, and the world's
    // character from above is reused for the call.
    const auto missing = spawn_gltf_scene(world(), character, model, assets, 1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "scene 1 does not exist (the model has 1)");
}

// Both instances share one clip and one graph, while the playback position belongs to each root's
// own player. Moving one must leave the other where it is.
TEST_F(SpawnApp, TwoInstancesAnimateApartWithTheModelsOwnClip) {
    Entity a = world().spawn(Transform{});
    Entity b = world().spawn(Transform::from_xyz(5, 0, 0));
    const Entity root_a = spawn_gltf_scene(world(), a, model, assets, 0).value()[0];
    const Entity root_b = spawn_gltf_scene(world(), b, model, assets, 0).value()[0];
    // Clip 0 is "walk". The returned node identifies the clip inside the graph and is the key for
    // play() and animation() on both players.
    auto [graph, node] = AnimationGraph::from_clip(world().resource_mut<Assets<AnimationClip>>()->add(clip_from_gltf(model, 0).value()));
    const Handle<AnimationGraph> handle = world().resource_mut<Assets<AnimationGraph>>()->add(std::move(graph));
    world().insert(root_a, AnimationGraphHandle{handle});
    world().insert(root_b, AnimationGraphHandle{handle});
    world().get_mut<AnimationPlayer>(root_a)->play(node).repeat_forever();
    // Two seconds is the last key of the walk's translation, so the paused instance must hold that
    // key's value, (1, 2, 0), through all the updates.
    world().get_mut<AnimationPlayer>(root_b)->play(node).seek_to(2.0f).pause();
    for (int i = 0; i < 3; ++i) app.update();

    // Read back from the player rather than assumed to be 0.3, so the check does not depend on how
    // many of the updates advanced it.
    const float seek = world().get<AnimationPlayer>(root_a)->animation(node)->seek_time;
    // In the walk's first second the hip moves from x = 0 to x = 1 linearly, so x equals the time
    // in seconds: at 0.2 s it is 0.2. This holds only up to 1 s, which three 100 ms steps do not
    // reach.
    EXPECT_NEAR(world().get<Transform>(child_named(root_a, "Hip"))->translation.x, seek, 1e-4f);
    EXPECT_EQ(world().get<Transform>(child_named(root_b, "Hip"))->translation, glm::vec3(1, 2, 0));
    // The second instance's hip, in the world: its parent's (5, 0, 0) plus the pose.
    EXPECT_EQ(world().get<GlobalTransform>(child_named(root_b, "Hip"))->translation(), glm::vec3(6, 2, 0));
}

// Model files served by the asset server from an in-memory table.
struct GltfAssetsApp : ::testing::Test {
    App app;
    // Members rather than locals of SetUp, so the bytes are still there when a test starts
    // loading.
    std::vector<std::byte> good, broken;
    std::vector<EmbeddedFile> table;

    void SetUp() override {
        for (std::uint8_t b : test_model::glb()) good.push_back(std::byte(b));
        for (char c : std::string("not a model")) broken.push_back(std::byte(c));
        table = {{"models/broken.gltf", broken}, {"models/rig.glb", good}};  // sorted by path
        app.add_plugin(MinimalPlugins{});
        app.add_plugin(TransformPlugin{});
        app.add_plugin(AnimationPlugin{});
        // The in-memory source is in the world before the asset plugin is added, so the paths in
        // these tests resolve against the table.
        app.insert_resource(EmbeddedSource{{EmbeddedTable{table}}});
        app.add_plugin(AssetPlugin{});
        app.add_plugin(GltfPlugin{});
    }
    AssetServer& server() { return app.world().resource<AssetServer>(); }
    // The order counts: loads are waited for first, then one frame lets the systems react to what
    // arrived.
    void settle() {
        server().wait_for_all(app.world());
        app.update();
    }
};

TEST_F(GltfAssetsApp, LabelsLoadTheirPartsAndSceneRootsSpawnOnceLoaded) {
    // The part before # names the file and the part after it picks one piece, so this load and the
    // next refer to the same file.
    const Handle<Scene> scene = server().load<Scene>("models/rig.glb#Scene0");
    const Handle<AnimationClip> wave = server().load<AnimationClip>("models/rig.glb#Animation1");
    const Entity character = app.world().spawn(SceneRoot{scene}, Transform{});
    app.update();  // the first frame may come before the file is read
    settle();
    EXPECT_EQ(server().load_state(scene), LoadState::Loaded);
    EXPECT_EQ(server().load_state(wave), LoadState::Loaded);
    // The wave clip's key times are 0 and 2, and its duration is the last of them.
    EXPECT_FLOAT_EQ(app.world().resource<Assets<AnimationClip>>().get(wave)->duration, 2.0f);
    // The same part asked again is the same handle, and is ready at once.
    EXPECT_EQ(server().load<AnimationClip>("models/rig.glb#Animation1"), wave);
    // This label was not requested before, yet it must be ready without another settle(), because
    // its file has already been loaded.
    const Handle<AnimationClip> walk = server().load<AnimationClip>("models/rig.glb#Animation0");
    EXPECT_EQ(server().load_state(walk), LoadState::Loaded);

    const GltfSceneInstance* instance = app.world().get<GltfSceneInstance>(character);
    ASSERT_NE(instance, nullptr);
    const Entity armature = instance->nodes[0];
    EXPECT_EQ(app.world().get<Parent>(armature)->get(), character);
    EXPECT_NE(app.world().get<AnimationPlayer>(armature), nullptr);
    app.update();
    EXPECT_EQ(app.world().get<GltfSceneInstance>(character)->nodes, instance->nodes);  // spawned once

    // A second character shares the first one's meshes and materials.
    const std::size_t meshes = app.world().resource<Assets<Mesh>>().size();
    app.world().spawn(SceneRoot{scene}, Transform{});
    app.update();
    EXPECT_EQ(app.world().resource<Assets<Mesh>>().size(), meshes);
}

TEST_F(GltfAssetsApp, AScenePutInTheStoreByHandSpawnsToo) {
    auto model = gltf::load_gltf(test_model::glb(), "by hand");
    ASSERT_TRUE(model) << model.error();
    // The last member is null here, and the mesh store must still be filled by the time the
    // character has its instance.
    const Handle<Scene> scene = app.world().resource<Assets<Scene>>().add(
        Scene{std::make_shared<const gltf::GltfModel>(std::move(*model)), 0, nullptr});
    const Entity character = app.world().spawn(SceneRoot{scene}, Transform{});
    app.update();
    ASSERT_NE(app.world().get<GltfSceneInstance>(character), nullptr);
    EXPECT_GT(app.world().resource<Assets<Mesh>>().size(), 0u);
}

TEST_F(GltfAssetsApp, BrokenFilesAndMissingLabelsFail) {
    // Capturing starts before the loads, so that the failure's log record is caught.
    engine::log::CaptureLogs logs;
    const Handle<Scene> broken_scene = server().load<Scene>("models/broken.gltf#Scene0");
    // This file is a good one, but the fixture has only animations 0 and 1; the label alone makes
    // the load fail.
    const Handle<AnimationClip> missing = server().load<AnimationClip>("models/rig.glb#Animation7");
    const Entity character = app.world().spawn(SceneRoot{broken_scene});
    settle();
    EXPECT_EQ(server().load_state(broken_scene), LoadState::Failed);
    EXPECT_EQ(server().load_state(missing), LoadState::Failed);
    EXPECT_EQ(app.world().get<GltfSceneInstance>(character), nullptr);
    EXPECT_TRUE(logs.contains("models/broken.gltf"));
}

}  // namespace
