// Assets inside a drawing app: uploaded when they arrive, their CPU copies
// dropped once the GPU has them, and everything freed, device memory
// included, when the last handle goes.
#include "render_fixture.hpp"

#include "../gltf/test_model.hpp"
#include "engine/animation/player.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"

#include <algorithm>
#include <thread>

using namespace engine;
using render_test::add_headless_rendering;

namespace {

template <class T>
bool was_uploaded(const std::vector<std::pair<Handle<T>, std::uint64_t>>& uploaded, const Handle<T>& handle) {
    return std::any_of(uploaded.begin(), uploaded.end(), [&](const auto& entry) { return entry.first == handle; });
}

TEST(AssetLifetime, ParticlesWithTheirOwnMeshesAndMaterialsLeaveNothingBehind) {
    App app;
    add_headless_rendering(app, 32, 32);
    World& world = app.world();
    world.spawn(Camera{}, Camera3d{}, Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}));
    app.update();
    RenderContext& context = world.resource<RenderContext>();
    ASSERT_TRUE(context.renderer);
    const Assets<Mesh>& meshes = world.resource<Assets<Mesh>>();
    const Assets<StandardMaterial>& materials = world.resource<Assets<StandardMaterial>>();
    const std::size_t meshes_before = meshes.size(), materials_before = materials.size();

    // One spell's worth of particles many times over, each with its own mesh and material.
    auto burst = [&] {
        std::vector<Entity> particles;
        for (int i = 0; i < 1000; ++i) {
            StandardMaterial glow;
            glow.alpha_mode = AlphaMode::Add;
            glow.emissive = {4.0f, 2.0f, 0.5f, 1.0f};
            const Handle<Mesh> mesh = world.resource<Assets<Mesh>>().add(rectangle_mesh(0.05f, 0.05f));
            const Handle<StandardMaterial> material = world.resource<Assets<StandardMaterial>>().add(glow);
            particles.push_back(world.spawn(Mesh3d{mesh}, MeshMaterial3d{material},
                                            Transform::from_xyz(float(i % 40) * 0.1f - 2.0f, float(i / 40) * 0.1f - 1.2f, 0)));
        }
        app.update();
        EXPECT_EQ(context.renderer->uploaded().meshes.size(), 1000u);
        const Mesh* first = meshes.get(world.get<Mesh3d>(particles.front())->handle);
        EXPECT_TRUE(first->positions.empty());  // on the GPU only, its bounds kept
        EXPECT_EQ(first->bounds, (MeshBounds{{-0.05f, -0.05f, 0}, {0.05f, 0.05f, 0}}));
        app.update();  // drawn from both frames in flight
        EXPECT_EQ(context.renderer->stats().uploads, 0u);
        const std::uint64_t busy = context.renderer->device_bytes_in_use();
        for (Entity e : particles) world.despawn(e);
        for (int i = 0; i < 3; ++i) app.update();  // freed, then past both frames in flight
        return busy;
    };
    burst();  // grows both frames' per-frame buffers to a thousand draws for good
    const std::uint64_t baseline = context.renderer->device_bytes_in_use();
    EXPECT_EQ(meshes.size(), meshes_before);
    EXPECT_EQ(materials.size(), materials_before);

    const std::uint64_t busy = burst();
    EXPECT_GE(busy, baseline + 1000u * 4u * 80u);  // at least every quad's vertices
    EXPECT_EQ(context.renderer->device_bytes_in_use(), baseline);
    EXPECT_EQ(meshes.size(), meshes_before);
    EXPECT_EQ(materials.size(), materials_before);
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
}

TEST(AssetLifetime, KeptCopiesStayAndChangedCopiesGoUpAgain) {
    App app;
    add_headless_rendering(app, 32, 32);
    World& world = app.world();
    auto& images = world.resource<Assets<Image>>();
    Image kept_image = solid_image(128, 128, ImageFormat::Rgba8Srgb, 10, 20, 30, 255);
    kept_image.cpu_copy = CpuCopy::Keep;
    const Handle<Image> kept = images.add(std::move(kept_image));
    const Handle<Image> released = images.add(solid_image(48, 48, ImageFormat::Rgba8Srgb, 1, 2, 3, 255));
    const Handle<Image> target = images.add(render_target_image(16, 16, ImageFormat::Rgba16Float));
    app.update();
    const Renderer& renderer = *world.resource<RenderContext>().renderer;
    // Uploaded although nothing draws them yet.
    EXPECT_TRUE(was_uploaded(renderer.uploaded().images, kept));
    EXPECT_TRUE(was_uploaded(renderer.uploaded().images, released));
    EXPECT_EQ(images.get(kept)->data.size(), 128u * 128u * 4u);
    EXPECT_TRUE(images.get(released)->data.empty());
    EXPECT_EQ(images.get(released)->width, 48u);  // the size stays for the interface
    EXPECT_EQ(images.get(target)->render_target, true);

    // A kept image rewritten in place goes up again, and keeps its copy.
    images.get_mut(kept)->data[0] = std::byte{200};
    app.update();
    EXPECT_TRUE(was_uploaded(renderer.uploaded().images, kept));
    EXPECT_EQ(std::to_integer<int>(images.get(kept)->data[0]), 200);
    app.update();
    EXPECT_EQ(renderer.stats().uploads, 0u);
    EXPECT_EQ(renderer.validation_messages(), 0u);
}

// The hand-written model served from memory.
struct ModelApp : ::testing::Test {
    App app;
    std::vector<std::byte> bytes;
    std::vector<EmbeddedFile> table;

    void SetUp() override {
        for (std::uint8_t b : test_model::glb()) bytes.push_back(std::byte(b));
        table = {{"models/rig.glb", bytes}};
        add_headless_rendering(app, 32, 32);
        app.add_plugin(AnimationPlugin{});
        app.insert_resource(EmbeddedSource{{EmbeddedTable{table}}});
        app.add_plugin(AssetPlugin{});
        app.add_plugin(GltfPlugin{});
    }
    World& world() { return app.world(); }
};

TEST_F(ModelApp, MeshesAreStoredAndUploadedInTheFrameTheModelArrivesAndGoWithTheLastUser) {
    static bool arrived = false;
    arrived = false;
    app.add_systems(Update, [](MessageReader<AssetEvent<Scene>> events) {
        for (const auto& e : events.read()) arrived |= e.kind == AssetEvent<Scene>::Kind::Loaded;
    });
    Handle<Scene> scene = world().resource<AssetServer>().load<Scene>("models/rig.glb#Scene0");
    for (int i = 0; i < 500 && !arrived; ++i) {
        app.update();
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(arrived);
    const Renderer& renderer = *world().resource<RenderContext>().renderer;
    const Assets<Mesh>& meshes = world().resource<Assets<Mesh>>();
    const Scene* loaded = world().resource<Assets<Scene>>().get(scene);
    ASSERT_TRUE(loaded && loaded->parts && loaded->parts->added);
    const GltfRenderAssets& parts = loaded->parts->assets;
    ASSERT_FALSE(parts.meshes.empty());
    for (const auto& primitives : parts.meshes) {
        for (const Handle<Mesh>& mesh : primitives) {
            ASSERT_TRUE(meshes.contains(mesh));
            EXPECT_TRUE(was_uploaded(renderer.uploaded().meshes, mesh));
            // A skinned primitive keeps what picking poses, and nothing else.
            const Mesh& kept = *meshes.get(mesh);
            EXPECT_EQ(kept.positions.empty(), kept.joint_indices.empty());
            EXPECT_TRUE(kept.normals.empty() && kept.uvs.empty() && kept.tangents.empty());
            EXPECT_TRUE(kept.bounds);
        }
    }
    for (const Handle<Image>& texture : parts.textures) EXPECT_TRUE(was_uploaded(renderer.uploaded().images, texture));
    // The model keeps no second copy of the vertices.
    EXPECT_TRUE(loaded->model->meshes[0].primitives[0].positions.empty());

    // Spawning only places entities: no new asset, nothing to upload.
    const std::size_t mesh_count = meshes.size();
    const std::size_t material_count = world().resource<Assets<StandardMaterial>>().size();
    const std::size_t image_count = world().resource<Assets<Image>>().size();
    const Entity character = world().spawn(SceneRoot{scene}, Transform{});
    app.update();
    ASSERT_NE(world().get<GltfSceneInstance>(character), nullptr);
    EXPECT_EQ(meshes.size(), mesh_count);
    EXPECT_EQ(world().resource<Assets<StandardMaterial>>().size(), material_count);
    EXPECT_EQ(world().resource<Assets<Image>>().size(), image_count);
    EXPECT_EQ(renderer.stats().uploads, 0u);

    // The instance and the handle were all that kept the model.
    world().despawn(character);
    scene = {};
    for (int i = 0; i < 4; ++i) app.update();
    EXPECT_EQ(meshes.size(), 0u);
    EXPECT_EQ(world().resource<Assets<StandardMaterial>>().size(), 0u);
    EXPECT_EQ(world().resource<Assets<Image>>().size(), 0u);
    EXPECT_EQ(world().resource<Assets<Scene>>().size(), 0u);
    EXPECT_EQ(renderer.validation_messages(), 0u);
}

}  // namespace
