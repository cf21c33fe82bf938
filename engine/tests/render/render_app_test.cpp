// The render plugin inside an app: extraction of cameras, lights and
// visible meshes from the world, drawn headless.
#include "engine/render/render_plugin.hpp"
#include "render_fixture.hpp"

#include "engine/defaults/file_loaders.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/render/custom_material.hpp"
#include "render_test_shaders_embedded.hpp"

#include "engine/app/app.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using namespace engine;
using render_test::add_headless_rendering;

namespace {

TEST(RenderPlugin, DrawsWhatTheHierarchyShowsFromItsCameras) {
    App app;
    add_headless_rendering(app, 64, 32);
    World& world = app.world();
    // Blue has no red in it, so the red channel alone tells a quad from the background.
    world.insert_resource(ClearColor{Color::srgb(0, 0, 1)});
    // With no ambient light, whatever brightness the lit quad shows comes from the sun spawned
    // below.
    world.insert_resource(AmbientLight{Color::white(), 0.0f});
    auto& meshes = world.resource<Assets<Mesh>>();
    auto& materials = world.resource<Assets<StandardMaterial>>();
    const Mesh3d quad{meshes.add(rectangle_mesh(0.5f, 0.5f))};
    StandardMaterial red, white;
    red.base_color = Color::srgb(1, 0, 0);
    red.unlit = true;
    white.perceptual_roughness = 1.0f;
    const MeshMaterial3d unlit_red{materials.add(red)};
    const MeshMaterial3d lit_white{materials.add(white)};

    // Four columns: shown; hidden; inherited under a hidden parent; visible under a hidden parent.
    world.spawn(quad, unlit_red, Transform::from_xyz(-3, 0, 0));
    world.spawn(quad, unlit_red, Transform::from_xyz(-1, 0, 0), Visibility::Hidden);
    // The parent stands at x = 2, so its children at -1 and 1 land at world x = 1 and 3. That
    // gives four columns at -3, -1, 1 and 3.
    const Entity hidden_parent = world.spawn(Transform::from_xyz(2, 0, 0), Visibility::Hidden);
    world.spawn(quad, unlit_red, Transform::from_xyz(-1, 0, 0), Parent{hidden_parent});
    world.spawn(quad, lit_white, Transform::from_xyz(1, 0, 0), Visibility::Visible, Parent{hidden_parent});
    // A sun shining straight at the quads lights the lit one.
    world.spawn(DirectionalLight{Color::white(), 3000.0f}, Transform::from_xyz(0, 0, 5).looking_at({0, 0, 0}));

    Camera camera;
    OrthographicProjection ortho;
    // A view 4 units high on 32 pixels gives the scale, and 64 pixels across then show x from -4
    // to 4.
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);  // 8 px per unit
    camera.projection = ortho;
    // Tonemapping::None lets the unlit red and the clear colour reach the image unchanged, which
    // the exact comparisons below rely on.
    world.spawn(camera, Camera3d{}, Tonemapping::None, Transform::from_xyz(0, 0, 5).looking_at({0, 0, 0}));

    app.update();
    auto& context = world.resource<RenderContext>();
    // The renderer is looked at only after the first update, and checked before anything is read
    // through it.
    ASSERT_TRUE(context.renderer);
    ASSERT_EQ(context.last_status, FrameStatus::Drawn);
    auto image = context.renderer->read_back();
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 64u);
    // World x = 0 is at pixel 32, so -3 reads column 8 and 3 reads column 56, both on the middle
    // row where the quads sit.
    auto at = [&](float world_x) {
        const std::uint8_t* p = image->at(std::uint32_t(32 + world_x * 8), 16);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(-3), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(-1), (std::array<int, 3>{0, 0, 255}));  // hidden
    EXPECT_EQ(at(1), (std::array<int, 3>{0, 0, 255}));   // inherits hidden
    EXPECT_GT(at(3)[0], 100);                             // visible whatever its parent says, and lit
    // Equal red and blue mean white light on a white surface; the blue background would fail this.
    EXPECT_EQ(at(3)[0], at(3)[2]);
    // The red quad at -3 and the white one at 3: hidden meshes are not drawn at all, rather than
    // drawn and covered.
    EXPECT_EQ(context.renderer->stats().draw_calls, 2u);

    // Showing the parent brings the inherited child back the next frame.
    *world.get_mut<Visibility>(hidden_parent) = Visibility::Inherited;
    app.update();
    image = context.renderer->read_back();
    EXPECT_EQ(image->at(32 + 8, 16)[0], 255);
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
}

TEST(RenderPlugin, SkinnedMeshFollowsItsJointEntities) {
    App app;
    add_headless_rendering(app, 64, 32);
    World& world = app.world();
    world.insert_resource(ClearColor{Color::srgb(0, 0, 1)});
    Mesh strip;  // x -0.5..0.5, y 0..2; the top row follows joint 1
    for (float y : {0.0f, 1.0f, 2.0f})
        for (float x : {-0.5f, 0.5f}) {
            strip.positions.push_back({x, y, 0});
            // Vertices are numbered in pairs from the bottom row up, so only 4 and 5 at y = 2
            // follow joint 1. Each vertex gives its whole weight to its first joint.
            strip.joint_indices.push_back(glm::uvec4(y > 1.5f ? 1u : 0u, 0, 0, 0));
            strip.joint_weights.push_back({1, 0, 0, 0});
        }
    // Two quads of two triangles each, counter-clockwise as seen from +z, where the camera is. The
    // upper one spans both joints and is the part that bends.
    strip.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    StandardMaterial red;
    red.base_color = Color::srgb(1, 0, 0);
    red.unlit = true;
    const Entity base = world.spawn(Transform{});
    // The elbow has no Parent, so its transform is already its world position.
    const Entity elbow = world.spawn(Transform::from_xyz(0, 1, 0));
    // Joint numbers in the mesh index this entity list. Each matrix undoes its joint's bind
    // position: a top vertex at y = 2 becomes y = 1 relative to the elbow, and the elbow's own
    // translation brings it back to 2, so the bind pose leaves the strip unchanged.
    MeshSkin skin{{base, elbow}, {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {0, -1, 0})}};
    world.spawn(Mesh3d{world.resource<Assets<Mesh>>().add(strip)},
                MeshMaterial3d{world.resource<Assets<StandardMaterial>>().add(red)}, Transform{}, skin);
    Camera camera;
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);  // 8 px per unit
    camera.projection = ortho;
    world.spawn(camera, Camera3d{}, Transform::from_xyz(0, 1, 5).looking_at({0, 1, 0}));

    // The camera looks at y = 1, which is row 16, and rows count downwards: y = 1.8 reads row 9, x
    // = 0.8 column 38. Each call reads the last drawn frame anew, and a failed read counts as not
    // red.
    auto red_at = [&](float x, float y) {
        auto image = world.resource<RenderContext>().renderer->read_back();
        EXPECT_TRUE(image);
        return image && image->at(std::uint32_t(32 + x * 8), std::uint32_t(16 - (y - 1) * 8))[0] > 200;
    };
    app.update();
    EXPECT_TRUE(red_at(0, 1.8f)) << "in its bind pose the strip is straight";
    EXPECT_FALSE(red_at(0.8f, 1.0f));

    // A quarter turn clockwise about the elbow at (0, 1) takes the top corners from (-0.5, 2) and
    // (0.5, 2) to (1, 1.5) and (1, 0.5). The upper quad now points along +x, covering (0.8, 1) and
    // leaving (0, 1.8) empty.
    world.get_mut<Transform>(elbow)->rotation = glm::angleAxis(-1.5707963f, glm::vec3(0, 0, 1));
    app.update();
    EXPECT_FALSE(red_at(0, 1.8f)) << "the turned joint takes the top row along";
    EXPECT_TRUE(red_at(0.8f, 1.0f));
    EXPECT_EQ(world.resource<RenderContext>().renderer->validation_messages(), 0u);
}

}  // namespace

// A custom material registered by its plugin: its shader comes through the asset server, its value
// through the store, and a changed value shows the next frame.
struct TestColorMaterial {
    glm::vec4 color{1.0f};
    // The colours used in the test have alpha 1, so blending leaves nothing of the background in
    // them.
    static MaterialTypeDesc descriptor() { return {.name = "TestColorMaterial", .blend = MaterialBlend::Alpha}; }
    static constexpr const char* fragment_shader = "shaders/test/color.spv";
};

// A 16 x 16 headless renderer whose custom materials load their shaders from the test's embedded files.
static void add_shader_loading_rendering(App& app) {
    // The embedded table is already a resource when AssetPlugin is added. Both tests add their
    // MaterialPlugins after this call.
    add_headless_rendering(app, 16, 16);
    app.world().insert_resource(EmbeddedSource{{render_test_shaders_embedded_table()}});
    app.add_plugin(AssetPlugin{});
    app.add_plugin(FileLoadersPlugin{});
}

TEST(RenderPlugin, CustomMaterialPluginLoadsItsShaderAndDrawsItsValues) {
    App app;
    add_shader_loading_rendering(app);
    app.add_plugin(MaterialPlugin<TestColorMaterial>{});
    World& world = app.world();
    world.insert_resource(ClearColor{Color::black()});
    auto& materials = world.resource<Assets<TestColorMaterial>>();
    const auto handle = materials.add(TestColorMaterial{{0, 1, 0, 1}});
    const Mesh3d quad{world.resource<Assets<Mesh>>().add(rectangle_mesh(4, 4))};
    world.spawn(quad, MeshMaterial3d{handle}, Transform{});
    world.spawn(Camera{}, Camera3d{}, Tonemapping::None, Transform::from_xyz(0, 0, 5).looking_at({0, 0, 0}));

    auto& context = world.resource<RenderContext>();
    // Pixel (8, 8) is the middle of the 16 x 16 image, which the quad covers once it is drawn.
    const auto centre = [&] {
        auto image = context.renderer->read_back();
        EXPECT_TRUE(image);
        const std::uint8_t* p = image->at(8, 8);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The shader loads on the asset server's worker: drawn once it has arrived.
    for (int i = 0; i < 200; ++i) {
        app.update();
        // The renderer is tested first because centre reads through it. The wait is at most 200
        // updates, and the check after the loop reports the colour if green never came.
        if (context.renderer && centre() == std::array<int, 3>{0, 255, 0}) break;
    }
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 255, 0}));
    EXPECT_GE(material_renderer_index<TestColorMaterial>(world), 0);

    // Only the stored value changes; the entity keeps its handle. The shader is already loaded, so
    // a single update must be enough.
    world.resource<Assets<TestColorMaterial>>().get_mut(handle)->color = {1, 0, 0, 1};
    app.update();
    EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(context.renderer->validation_messages(), 0u);
}

// Drawn on line lists (the board's grid): its plugin makes it ahead for lines only.
struct TestLineMaterial {
    glm::vec4 color{1.0f};
    // Beside its name and the blend left at its default, line_polygon_mode is what sets this type
    // apart from TestColorMaterial, which uses the same shader.
    static MaterialTypeDesc descriptor() { return {.name = "TestLineMaterial", .line_polygon_mode = true}; }
    static constexpr const char* fragment_shader = "shaders/test/color.spv";
};

TEST(RenderPlugin, CustomTypesAreMadeAheadOnlyForTheMeshesTheyAreDrawnWith) {
    App app;
    add_shader_loading_rendering(app);
    app.add_plugin(MaterialPlugin<TestColorMaterial>{});
    app.add_plugin(MaterialPlugin<TestLineMaterial>{});
    World& world = app.world();
    // True once every registered type has its flag set. An empty list would pass too, so both
    // plugins are added before the first poll.
    const auto prepared = [&] {
        for (const CustomMaterialType& type : world.resource<CustomMaterialsResource>().types)
            if (!type.pipelines_prepared) return false;
        return true;
    };
    for (int i = 0; i < 200 && !prepared(); ++i) app.update();
    ASSERT_TRUE(prepared()) << "the shaders never arrived";
    Renderer& r = *world.resource<RenderContext>().renderer;
    // The flag says the pipelines were asked for, not that they are finished. Waiting here keeps
    // one still in the making from being completed after the mark.
    r.wait_for_pipelines();

    const auto surface = std::uint32_t(material_renderer_index<TestColorMaterial>(world));
    const auto line = std::uint32_t(material_renderer_index<TestLineMaterial>(world));
    r.mark_pipelines();
    // Asking again for a pipeline that exists makes nothing, so an empty list proves that both
    // were there before the mark.
    r.prepare_custom_material(surface, PrimitiveTopology::TriangleList, 4);
    r.prepare_custom_material(line, PrimitiveTopology::LineList, 4);
    EXPECT_TRUE(r.pipelines_since_mark().empty()) << "the pairings drawn were made ahead";

    // The pairings nobody draws were not: asked for, each is made then.
    r.prepare_custom_material(surface, PrimitiveTopology::LineList, 4);
    r.prepare_custom_material(line, PrimitiveTopology::TriangleList, 4);
    const std::vector<std::string> late = r.pipelines_since_mark();
    // The mark is not renewed, and the list was empty a moment ago, so these two come from the two
    // calls above, in the order they were asked for.
    ASSERT_EQ(late.size(), 2u);
    EXPECT_NE(late[0].find("custom TestColorMaterial lines"), std::string::npos) << late[0];
    EXPECT_NE(late[1].find("custom TestLineMaterial triangles"), std::string::npos) << late[1];
    EXPECT_EQ(r.validation_messages(), 0u);
}
