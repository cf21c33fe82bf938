#include "render_fixture.hpp"

#include <optional>

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;
using namespace render_test;

namespace {

glm::mat4 at(glm::vec3 position, float scale = 1.0f) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
}

// Columns of the first and last pixel of `row` whose colour is near `color`.
std::pair<int, int> span_of(const RgbaImage& image, std::uint32_t row, Rgba color) {
    int first = -1, last = -1;
    for (std::uint32_t x = 0; x < image.width; ++x)
        if (near(pixel(image, x, row), color, 8)) {
            if (first < 0) first = int(x);
            last = int(x);
        }
    return {first, last};
}

TEST(Render, ClearColourFillsTheFrameInSrgb) {
    struct Case {
        ClearColorConfig config;
        Color app_clear;
        Rgba expected;
    };
    const Case cases[] = {
        {{}, Color::srgb(0.2f, 0.4f, 0.6f), {51, 102, 153, 255}},
        {{}, Color::linear(0.2f, 0.4f, 0.6f), {124, 170, 203, 255}},
        {ClearColorConfig::custom(Color::srgb(1, 0, 0)), Color::srgb(0, 0, 1), {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.frame.clear_color = c.app_clear;
        scene.camera_at({0, 0, 5}).camera.clear_color = c.config;
        const RgbaImage image = draw(scene, 8, 8);
        ASSERT_EQ(image.width, 8u);
        EXPECT_TRUE(near(pixel(image, 0, 0), c.expected, 1)) << pixel(image, 0, 0);
        EXPECT_TRUE(near(pixel(image, 7, 7), c.expected, 1)) << pixel(image, 7, 7);
    }
    // No camera at all: the window still shows the app's clear colour.
    Scene empty;
    empty.frame.clear_color = Color::srgb(0, 1, 0);
    EXPECT_TRUE(near(pixel(draw(empty, 8, 8), 4, 4), {0, 255, 0, 255}, 1));
}

// A camera draws only the meshes that share a layer with it.
TEST(Render, ACameraDrawsOnlyTheMeshesOnItsLayers) {
    struct Case {
        std::uint32_t camera, mesh;
        bool drawn;
    };
    for (const Case& c : {Case{default_render_layers, default_render_layers, true}, Case{0b10, default_render_layers, false},
                          Case{0b11, 0b10, true}, Case{default_render_layers, 0b10, false}}) {
        Scene scene;
        const Handle<Mesh> box = scene.meshes.add(cuboid_mesh(1.0f, 1.0f, 1.0f));
        scene.draw(box, scene.unlit(Color::srgb(1, 0, 0)));
        scene.frame.draws.back().layers = c.mesh;
        scene.camera_at({0, 0, 5}).layers = c.camera;
        const Rgba centre = pixel(draw(scene, 8, 8), 4, 4);
        EXPECT_EQ(near(centre, {255, 0, 0, 255}, 2), c.drawn) << c.camera << " " << c.mesh << ": " << centre;
    }
}

TEST(Render, LitCubeFacesFollowTheLight) {
    Scene scene;
    const auto cube = scene.meshes.add(cuboid_mesh(0.5f, 0.5f, 0.5f));
    StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    scene.draw(cube, scene.materials.add(white));
    const glm::vec3 eye(3, 3, 3);
    scene.camera_at(eye);
    // Travels mostly downwards, then towards -Z, then -X: top, then front (+Z), then right (+X).
    scene.frame.directional_lights.push_back({DirectionalLight{Color::white(), 2000.0f}, glm::vec3(-0.3f, -1.0f, -0.6f)});
    const RgbaImage image = draw(scene);

    const auto project = [&](glm::vec3 p) {
        const auto v = world_to_viewport(scene.frame.cameras[0].world, PerspectiveProjection{}, {64, 64}, p);
        EXPECT_TRUE(v);
        return v ? pixel(image, std::uint32_t(v->x), std::uint32_t(v->y)) : Rgba{};
    };
    const Rgba top = project({0, 0.5f, 0}), front = project({0, 0, 0.5f}), right = project({0.5f, 0, 0});
    EXPECT_GT(luminance(top), luminance(front) + 10) << top << front;
    EXPECT_GT(luminance(front), luminance(right) + 10) << front << right;
    EXPECT_GT(luminance(right), 20.0f) << right;
    // The background stays clear, and the back faces never show.
    EXPECT_TRUE(near(pixel(image, 0, 0), {0, 0, 0, 255}));
}

TEST(Render, MultisampledAttachmentsGoWithTheLastCameraThatAskedForThem) {
    Scene scene;
    const auto cube = scene.meshes.add(cuboid_mesh(0.5f, 0.5f, 0.5f));
    scene.draw(cube, scene.materials.add(StandardMaterial{}));
    scene.frame.directional_lights.push_back({DirectionalLight{Color::white(), 2000.0f}, glm::vec3(-0.3f, -1.0f, -0.6f)});
    CameraItem& camera = scene.camera_at({3, 3, 3});
    camera.msaa_samples = 4;
    const RgbaImage multisampled = draw(scene, 256, 256);
    draw(scene, 256, 256);
    const std::uint64_t with = renderer().device_bytes_in_use();
    camera.msaa_samples = 1;
    const RgbaImage single = draw(scene, 256, 256);
    for (int frame = 0; frame < 2; ++frame) draw(scene, 256, 256);  // past both frames in flight
    // Four samples of RGBA16F colour and of 32-bit depth: 3 MiB at 256 x 256.
    EXPECT_GE(with - renderer().device_bytes_in_use(), 3u << 20);
    EXPECT_GT(differing_pixels(multisampled, single), 0u) << "the edges differ without samples";
    camera.msaa_samples = 4;
    EXPECT_EQ(differing_pixels(multisampled, draw(scene, 256, 256)), 0u) << "made again, they draw as before";
}

TEST(Render, PointLightLightsOnlyWithinItsRange) {
    Scene scene;
    const auto plane = scene.meshes.add(plane_mesh(5, 5));
    scene.draw(plane, scene.materials.add(StandardMaterial{}));
    scene.camera_at({0, 10, 0.01f}, {0, 0, 0});
    PointLight light;
    light.range = 2.0f;
    light.intensity = 100000.0f;
    scene.frame.point_lights.push_back({light, glm::vec3(0, 1, 0)});
    const RgbaImage image = draw(scene);
    EXPECT_GT(luminance(pixel(image, 32, 32)), 60.0f) << pixel(image, 32, 32);
    EXPECT_LT(luminance(pixel(image, 2, 2)), 2.0f) << pixel(image, 2, 2);
}

TEST(Render, OrthographicKeepsSizeWithDistancePerspectiveShrinks) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    const auto red = scene.unlit(Color::srgb(1, 0, 0));
    const auto green = scene.unlit(Color::srgb(0, 1, 0));
    scene.draw(quad, red, at({-1, 0, 0}));   // 5 units from the camera
    scene.draw(quad, green, at({1, 0, -5}));  // 10 units from the camera
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(8.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    const RgbaImage flat = draw(scene);
    const auto [r0, r1] = span_of(flat, 32, {255, 0, 0, 255});
    const auto [g0, g1] = span_of(flat, 32, {0, 255, 0, 255});
    // 8 units over 64 pixels: a unit quad is 8 pixels wide, centred 8 pixels off the middle.
    EXPECT_EQ(r1 - r0 + 1, 8);
    EXPECT_EQ(g1 - g0 + 1, 8);
    EXPECT_EQ(r0, 20);
    EXPECT_EQ(g0, 36);

    scene.frame.cameras[0].camera.projection = PerspectiveProjection{};
    const RgbaImage deep = draw(scene);
    const auto [pr0, pr1] = span_of(deep, 32, {255, 0, 0, 255});
    const auto [pg0, pg1] = span_of(deep, 32, {0, 255, 0, 255});
    ASSERT_GE(pr0, 0);
    ASSERT_GE(pg0, 0);
    EXPECT_GT(pr1 - pr0, (pg1 - pg0) * 3 / 2);  // twice as far, about half as wide
}

TEST(Render, OrthographicMinimumAreaFollowsTheAspect) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    scene.draw(quad, scene.unlit(Color::srgb(1, 1, 1)), at({0, 0, 0}, 6.0f));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::auto_min(24.0f, 18.666666f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    // 128 x 72 (16:9): 18.67 units high, so 6 units are 23 pixels tall and wide.
    const RgbaImage wide = draw(scene, 128, 72);
    const auto [w0, w1] = span_of(wide, 36, {255, 255, 255, 255});
    EXPECT_NEAR(w1 - w0 + 1, 6.0 * 72 / 18.666666, 1.0);
    // 60 x 80 (3:4): 24 units wide, so 6 units are 15 pixels.
    const RgbaImage tall = draw(scene, 60, 80);
    const auto [t0, t1] = span_of(tall, 40, {255, 255, 255, 255});
    EXPECT_NEAR(t1 - t0 + 1, 15.0, 1.0);
}

TEST(Render, UnlitAndEmissiveShowWithoutLight) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    StandardMaterial emissive_lit;
    emissive_lit.base_color = Color::black();
    emissive_lit.emissive = {1, 0, 0, 1};
    StandardMaterial emissive_unlit;
    emissive_unlit.base_color = Color::black();
    emissive_unlit.unlit = true;
    emissive_unlit.emissive = {0, 1, 0, 1};
    StandardMaterial dark;  // lit, nothing lights it
    scene.draw(quad, scene.materials.add(emissive_lit), at({-1.5f, 0, 0}));
    scene.draw(quad, scene.materials.add(emissive_unlit), at({0, 0, 0}));
    scene.draw(quad, scene.materials.add(dark), at({1.5f, 0, 0}));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    scene.frame.clear_color = Color::srgb(0, 0, 1);
    const RgbaImage image = draw(scene);
    EXPECT_TRUE(near(pixel(image, 8, 32), {255, 0, 0, 255})) << pixel(image, 8, 32);
    EXPECT_TRUE(near(pixel(image, 32, 32), {0, 255, 0, 255})) << pixel(image, 32, 32);
    EXPECT_TRUE(near(pixel(image, 56, 32), {0, 0, 0, 255})) << pixel(image, 56, 32);
}

TEST(Render, CamerasDrawInOrderAndNoClearKeepsWhatIsBelow) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);
    // Listed first, drawn last: it keeps what the first camera left.
    CameraItem& overlay = scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    overlay.camera.order = 1;
    overlay.camera.clear_color = ClearColorConfig::none();
    CameraItem& base = scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    base.camera.order = 0;
    base.camera.clear_color = ClearColorConfig::custom(Color::srgb(0, 0, 1));
    scene.draw(quad, scene.unlit(Color::srgb(1, 0, 0)));
    const RgbaImage image = draw(scene);
    // Both cameras draw the red quad; blue from the base camera stays around it.
    EXPECT_TRUE(near(pixel(image, 32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(image, 2, 2), {0, 0, 255, 255}));

    // Swapped: the clearing camera now draws last and wipes nothing it draws itself.
    scene.frame.cameras[0].camera.order = -1;
    scene.frame.cameras[0].camera.clear_color = ClearColorConfig::custom(Color::srgb(0, 1, 0));
    scene.frame.cameras[1].camera.is_active = false;
    EXPECT_TRUE(near(pixel(draw(scene), 2, 2), {0, 255, 0, 255}));
}

TEST(Render, BlendAndAddModes) {
    struct Case {
        AlphaMode mode;
        Color color;
        Rgba expected;  // over a linear (0, 0, 0.5) background
    };
    const Case cases[] = {
        {AlphaMode::Opaque, Color::linear(1, 0, 0, 0.5f), {255, 0, 0, 255}},
        {AlphaMode::Blend, Color::linear(1, 0, 0, 0.5f), {188, 0, 137, 255}},
        {AlphaMode::Add, Color::linear(1, 0, 0, 0.5f), {188, 0, 188, 255}},
    };
    for (const Case& c : cases) {
        Scene scene;
        const auto quad = scene.meshes.add(rectangle_mesh(4, 4));
        StandardMaterial material;
        material.base_color = c.color;
        material.unlit = true;
        material.alpha_mode = c.mode;
        scene.draw(quad, scene.materials.add(material));
        scene.frame.clear_color = Color::linear(0, 0, 0.5f);
        scene.camera_at({0, 0, 5});
        const Rgba got = pixel(draw(scene, 8, 8), 4, 4);
        EXPECT_TRUE(near(got, c.expected, 3)) << int(c.mode) << " " << got;
    }
}

// Blended with no alpha at all, a mesh leaves the picture as it is, and is not drawn: a lit, fogged quad
// in front changes no pixel of the lit one behind it, in either blended mode.
TEST(Render, BlendedMeshesWithoutAlphaChangeNothingAndAreNotDrawn) {
    const auto scene_with = [](std::optional<AlphaMode> see_through) {
        Scene scene;
        const auto quad = scene.meshes.add(rectangle_mesh(4, 4));
        StandardMaterial wall;
        wall.base_color = Color::linear(0.6f, 0.5f, 0.4f);
        scene.draw(quad, scene.materials.add(wall));
        if (see_through) {
            StandardMaterial glass;
            glass.base_color = Color::linear(1, 1, 1, 0);
            glass.emissive = glm::vec4(4, 4, 4, 1);
            glass.alpha_mode = *see_through;
            scene.draw(quad, scene.materials.add(glass), glm::translate(glm::mat4(1.0f), {0.5f, 0, 1}));
        }
        scene.frame.directional_lights.push_back({});
        scene.frame.directional_lights.back().light.illuminance = 20000.0f;
        scene.frame.clear_color = Color::linear(0, 0, 0.5f);
        scene.camera_at({0, 0, 5}).fog = DistanceFog{.color = Color::linear(0.2f, 0.3f, 0.4f), .start = 1, .end = 8};
        return scene;
    };
    const RgbaImage alone = draw(scene_with(std::nullopt), 16, 16);
    for (AlphaMode mode : {AlphaMode::Blend, AlphaMode::Add}) {
        EXPECT_EQ(differing_pixels(draw(scene_with(mode), 16, 16), alone), 0u) << int(mode);
        EXPECT_EQ(renderer().stats().draw_calls, 1u) << int(mode);
    }
}

TEST(Render, DepthWinsAndDepthBiasLiftsCoplanarFills) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(1, 1));
    const auto red = scene.unlit(Color::srgb(1, 0, 0));
    const auto green = scene.unlit(Color::srgb(0, 1, 0));
    StandardMaterial lifted;
    lifted.base_color = Color::srgb(0, 0, 1);
    lifted.unlit = true;
    lifted.depth_bias = 10.0f;
    // The green quad is nearer but drawn first; the biased blue one is coplanar with red, drawn before it.
    scene.draw(quad, green, at({0.5f, 0, 0.5f}));
    scene.draw(quad, scene.materials.add(lifted), at({-0.5f, 0, 0}));
    scene.draw(quad, red, at({-0.5f, 0, 0}));
    scene.camera_at({0, 0, 5});
    const RgbaImage image = draw(scene);
    EXPECT_TRUE(near(pixel(image, 34, 32), {0, 255, 0, 255})) << pixel(image, 34, 32);
    EXPECT_TRUE(near(pixel(image, 22, 32), {0, 0, 255, 255})) << pixel(image, 22, 32);
}

// Opaque meshes go nearest first, whatever their materials, so what they hide fails the depth test before
// it is shaded. Two quads in one plane show the order: their vertices sit apart from their origins, and
// the one placed farther from the camera, drawn last, keeps the plane (the depth test passes at equal depth).
TEST(Render, OpaqueMeshesAreDrawnNearestFirst) {
    Scene scene;
    const auto shifted_quad = [&](float z) {
        Mesh mesh = rectangle_mesh(1, 1);
        for (glm::vec3& p : mesh.positions) p.z += z;
        return scene.meshes.add(std::move(mesh));
    };
    const auto far_material = scene.unlit(Color::srgb(0, 1, 0));  // first by material, last by distance
    const auto near_material = scene.unlit(Color::srgb(1, 0, 0));
    scene.draw(shifted_quad(2.0f), far_material, at({0, 0, -2}));
    scene.draw(shifted_quad(-2.0f), near_material, at({0, 0, 2}));
    scene.camera_at({0, 0, 5});
    EXPECT_TRUE(near(pixel(draw(scene), 32, 32), {0, 255, 0, 255})) << pixel(draw(scene), 32, 32);
}

TEST(Render, LinearFogHidesWhatLiesBeyondItsEnd) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(1, 1));
    const auto white = scene.unlit(Color::srgb(1, 1, 1));
    StandardMaterial fogless;
    fogless.unlit = true;
    fogless.fog_enabled = false;
    scene.draw(quad, white, at({-3, 0, -20}, 2.0f));
    scene.draw(quad, scene.materials.add(fogless), at({3, 0, -20}, 2.0f));
    CameraItem& camera = scene.camera_at({0, 0, 5});
    DistanceFog fog;
    fog.color = Color::srgb(1, 0, 0);
    fog.start = 1.0f;
    fog.end = 10.0f;
    camera.fog = fog;
    const RgbaImage image = draw(scene);
    EXPECT_TRUE(near(pixel(image, 22, 32), {255, 0, 0, 255})) << pixel(image, 22, 32);
    EXPECT_TRUE(near(pixel(image, 42, 32), {255, 255, 255, 255})) << pixel(image, 42, 32);
    // Fog covers drawn surfaces only; the clear colour shows through.
    EXPECT_TRUE(near(pixel(image, 2, 2), {0, 0, 0, 255})) << pixel(image, 2, 2);

    // Looking towards the sun, the fog takes on the light's fog colour.
    fog.directional_light_color = Color::srgb(0, 1, 0);
    scene.frame.cameras[0].fog = fog;
    scene.frame.directional_lights.push_back({DirectionalLight{}, glm::vec3(0, 0, 1)});
    // (The pixel is a little off the light's axis: exponent 8 takes a few percent.)
    EXPECT_TRUE(near(pixel(draw(scene), 22, 32), {255, 255, 0, 255}, 12)) << pixel(draw(scene), 22, 32);
    scene.frame.directional_lights[0].direction = glm::vec3(0, 0, -1);  // behind the camera
    EXPECT_TRUE(near(pixel(draw(scene), 22, 32), {255, 0, 0, 255}));
}

TEST(Render, ManyDrawsOfOneMeshAndMaterialAreOneInstancedCall) {
    Scene scene;
    const auto cube = scene.meshes.add(cuboid_mesh(0.4f, 0.4f, 0.4f));
    const auto red = scene.unlit(Color::srgb(1, 0, 0));
    const auto green = scene.unlit(Color::srgb(0, 1, 0));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) scene.draw(cube, (i + j) % 2 ? red : green, at({i - 7.5f, j - 7.5f, 0}));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(16.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    const RgbaImage image = draw(scene);
    EXPECT_EQ(renderer().stats().draw_calls, 2u);
    EXPECT_EQ(renderer().stats().instances, 256u);
    // Top left is (i, j) = (0, 15): odd, red; its right neighbour green.
    EXPECT_TRUE(near(pixel(image, 2, 2), {255, 0, 0, 255})) << pixel(image, 2, 2);
    EXPECT_TRUE(near(pixel(image, 6, 2), {0, 255, 0, 255})) << pixel(image, 6, 2);
    EXPECT_TRUE(near(pixel(image, 62, 62), {255, 0, 0, 255})) << pixel(image, 62, 62);
    EXPECT_TRUE(near(pixel(image, 62, 58), {0, 255, 0, 255})) << pixel(image, 62, 58);
}

TEST(Render, ChangedMeshIsUploadedAgainAndRemovedAssetsAreReleased) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    const auto red = scene.unlit(Color::srgb(1, 0, 0));
    scene.draw(quad, red, at({-1, 0, 0}));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    EXPECT_TRUE(near(pixel(draw(scene), 16, 32), {255, 0, 0, 255}));
    for (glm::vec3& p : scene.meshes.get_mut(quad)->positions) p.x += 2.0f;
    const RgbaImage moved = draw(scene);
    EXPECT_TRUE(near(pixel(moved, 16, 32), {0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(moved, 48, 32), {255, 0, 0, 255}));
    // A material changed in place shows at once.
    scene.materials.get_mut(red)->base_color = Color::srgb(0, 1, 0);
    EXPECT_TRUE(near(pixel(draw(scene), 48, 32), {0, 255, 0, 255}));

    // A draw whose mesh is gone is skipped; its GPU copy goes after its frames.
    scene.meshes.remove(quad);
    const auto other = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));  // reuses the slot
    EXPECT_EQ(other.index, quad.index);
    EXPECT_TRUE(near(pixel(draw(scene), 48, 32), {0, 0, 0, 255}));
    scene.frame.draws[0].mesh = other;
    EXPECT_TRUE(near(pixel(draw(scene), 16, 32), {0, 255, 0, 255}));
    for (int i = 0; i < 3; ++i) draw(scene);
}

TEST(Render, BrokenMeshesAndImagesAreSkippedNotFatal) {
    Scene scene;
    Mesh broken = rectangle_mesh(0.5f, 0.5f);
    broken.indices.push_back(99);  // out of range
    Image short_image = solid_image(2, 2, ImageFormat::Rgba8Srgb, 0, 255, 0, 255);
    short_image.data.resize(3);
    StandardMaterial textured;
    textured.unlit = true;
    textured.base_color_texture = scene.images.add(short_image);
    scene.draw(scene.meshes.add(broken), scene.unlit(Color::srgb(1, 0, 0)));
    scene.draw(scene.meshes.add(rectangle_mesh(2, 2)), scene.materials.add(textured));
    scene.draw(scene.meshes.add(line_list_mesh({})), scene.unlit(Color::srgb(1, 0, 0)));
    scene.camera_at({0, 0, 5});
    // The textured quad falls back to white.
    EXPECT_TRUE(near(pixel(draw(scene), 32, 32), {255, 255, 255, 255}));
}

TEST(Render, TexturesAndRenderTargetImages) {
    Scene scene;
    // A camera draws a green quad into a 16 x 16 image...
    const auto target = scene.images.add(render_target_image(16, 16, ImageFormat::Rgba8Srgb));
    const auto quad = scene.meshes.add(rectangle_mesh(0.5f, 0.5f));
    CameraItem& offscreen = scene.camera_at({0, 0, 5}, {0, 0, 0});
    offscreen.camera.target = RenderTarget::to_image(target);
    offscreen.camera.clear_color = ClearColorConfig::custom(Color::srgb(0, 1, 0));
    // ...which textures a quad the window camera sees next to a checker texture.
    Image checker = solid_image(2, 2, ImageFormat::Rgba8Srgb, 255, 0, 0, 255);
    for (int i : {4, 8}) checker.data[i] = std::byte(0), checker.data[i + 2] = std::byte(255);
    checker.sampler.mag_filter = FilterMode::Nearest;
    StandardMaterial from_target, from_checker;
    from_target.unlit = from_checker.unlit = true;
    from_target.base_color_texture = target;
    from_checker.base_color_texture = scene.images.add(checker);
    scene.draw(quad, scene.materials.add(from_target), at({-1, 0, 0}));
    scene.draw(quad, scene.materials.add(from_checker), at({1, 0, 0}));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(4.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    const RgbaImage image = draw(scene);
    EXPECT_TRUE(near(pixel(image, 16, 32), {0, 255, 0, 255}, 6)) << pixel(image, 16, 32);
    // The checker's texel rows run from the top: red top left, blue top right.
    EXPECT_TRUE(near(pixel(image, 44, 28), {255, 0, 0, 255})) << pixel(image, 44, 28);
    EXPECT_TRUE(near(pixel(image, 52, 28), {0, 0, 255, 255})) << pixel(image, 52, 28);
    EXPECT_TRUE(near(pixel(image, 44, 36), {0, 0, 255, 255})) << pixel(image, 44, 36);
}

TEST(Render, PipelinesCanBeMadeBeforeTheirFirstDraw) {
    Renderer& r = renderer();
    StandardMaterial material;
    material.alpha_mode = AlphaMode::Add;
    material.double_sided = true;
    r.prepare_material(material, PrimitiveTopology::TriangleList);
    r.prepare_material(material, PrimitiveTopology::LineList);
    Scene scene;
    scene.draw(scene.meshes.add(line_list_mesh({{{-1, 0, 0}, {1, 0, 0}}})), scene.materials.add(material));
    scene.camera_at({0, 0, 5});
    draw(scene);
    const std::size_t before = r.stats().pipelines;
    draw(scene);
    EXPECT_EQ(r.stats().pipelines, before);
}

TEST(Render, SkinnedStripBendsWithItsRotatedJointPerInstance) {
    // A vertical strip from y = 0 to 2: the bottom and middle rows follow joint 0, the top row joint 1.
    Mesh strip;
    for (float y : {0.0f, 1.0f, 2.0f})
        for (float x : {-0.5f, 0.5f}) {
            strip.positions.push_back({x, y, 0});
            strip.normals.push_back({0, 0, 1});
            strip.joint_indices.push_back(glm::uvec4(y > 1.5f ? 1u : 0u, 0, 0, 0));
            strip.joint_weights.push_back({1, 0, 0, 0});
        }
    strip.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    ASSERT_EQ(validate_mesh(strip), "");
    // Joint 1 sits at (0, 1) turned a quarter to the right: the top row swings to x = 1.
    const glm::mat4 joint = glm::rotate(glm::translate(glm::mat4(1.0f), {0, 1, 0}), -1.5707963f, {0, 0, 1});
    const glm::mat4 inverse_bind = glm::translate(glm::mat4(1.0f), {0, -1, 0});

    Scene scene;
    const auto mesh = scene.meshes.add(strip);
    const auto material = scene.unlit(Color::srgb(1, 0, 0));
    scene.camera_at({0, 1, 6}, {0, 1, 0});
    scene.frame.joint_matrices = {glm::mat4(1.0f), joint * inverse_bind};
    scene.draw(mesh, material);
    scene.frame.draws.back().joint_count = 2;
    scene.draw(mesh, material, at({-2, 0, 0}));  // the same mesh, not skinned: one instanced call with both
    const RgbaImage image = draw(scene);

    const auto at_world = [&](glm::vec3 p) {
        const auto v = world_to_viewport(scene.frame.cameras[0].world, PerspectiveProjection{}, {64, 64}, p);
        EXPECT_TRUE(v);
        return v ? pixel(image, std::uint32_t(v->x), std::uint32_t(v->y)) : Rgba{};
    };
    EXPECT_TRUE(near(at_world({0, 0.5f, 0}), {255, 0, 0, 255})) << "the lower half stays";
    EXPECT_TRUE(near(at_world({0, 1.8f, 0}), {0, 0, 0, 255})) << "the top left where it was";
    EXPECT_TRUE(near(at_world({0.8f, 1.0f, 0}), {255, 0, 0, 255})) << "and swung to the right";
    EXPECT_TRUE(near(at_world({-2, 1.8f, 0}), {255, 0, 0, 255})) << "the unskinned instance stays straight";
    EXPECT_EQ(renderer().stats().draw_calls, 1u);
}

}  // namespace
