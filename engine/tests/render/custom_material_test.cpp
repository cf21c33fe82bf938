/*
 * Draws small scenes with custom material types through the shared renderer and compares single
 * pixels with colours computed on the CPU. A test gets a type from a helper that registers it
 * once, adds draws carrying that type and a uniform, adds a camera, then renders and reads the
 * image back. Registered types outlive the test that made them, and opaque draws are ordered by
 * type, so the order of registration can affect a picture. The later tests use standard materials
 * for multisampling, tonemapping and one-pixel render targets.
 */
#include "render_fixture.hpp"
#include "test_shaders.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <map>

using namespace engine;
using namespace render_test;

namespace {

glm::mat4 at(glm::vec3 position, float scale = 1.0f) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
}

// Custom types live as long as the shared renderer: each is registered once per test binary.
std::uint32_t material_type(const std::string& key, MaterialTypeDesc desc, const std::string& shader) {
    // The key alone decides: a second call with the same key returns the first type and ignores
    // its desc and shader. Different settings therefore need a different key, while tests that
    // share one, such as "AlphaColor", must ask for the same settings.
    static std::map<std::string, std::uint32_t> types;
    if (auto it = types.find(key); it != types.end()) return it->second;
    Renderer& r = renderer();
    desc.name = key;
    const std::uint32_t type = r.register_material_type(desc);
    EXPECT_TRUE(r.set_material_shader(type, test_shader(shader)));
    EXPECT_TRUE(r.material_shader_ready(type));
    types.emplace(key, type);
    return type;
}

// These types share the "color" shader, which outputs the draw's uniform as linear colour and
// alpha, so what differs between them is pipeline state: blending, sorting, depth writes and line
// mode.
std::uint32_t color_type(const std::string& key, MaterialBlend blend, float sort_bias = 0.0f, bool depth_write = true,
                         bool lines = false) {
    MaterialTypeDesc desc;
    desc.blend = blend;
    desc.sort_bias = sort_bias;
    desc.depth_write = depth_write;
    desc.line_polygon_mode = lines;
    desc.has_uniform = true;
    return material_type(key, desc, "color");
}

void draw_custom(Scene& scene, Handle<Mesh> mesh, std::uint32_t type, glm::vec4 uniform, glm::mat4 world = glm::mat4(1)) {
    DrawItem draw;
    draw.world = world;
    draw.mesh = mesh;
    // A value of zero or more selects a registered custom type; -1 leaves the draw to its standard
    // material.
    draw.custom_type = std::int32_t(type);
    draw.custom_uniform = uniform;
    scene.frame.draws.push_back(draw);
}

// An orthographic camera on +Z seeing [-1, 1] x [-1, 1].
CameraItem& front_camera(Scene& scene) {
    OrthographicProjection ortho;
    // A 64 x 64 target gets 32 pixels per unit. rectangle_mesh takes half sizes, so
    // rectangle_mesh(1, 1) exactly fills the view and (2, 2) runs past its edges.
    ortho.scaling_mode = ScalingMode::fixed(2.0f, 2.0f);
    return scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
}

// Mirrors what an 8-bit sRGB target stores: clamp, encode, round. The clamp matters for values
// above 1, which would otherwise pass 255.
int srgb8(float linear) { return int(std::lround(linear_to_srgb(std::clamp(linear, 0.0f, 1.0f)) * 255.0f)); }
Rgba srgb8(glm::vec3 linear) { return {srgb8(linear.r), srgb8(linear.g), srgb8(linear.b), 255}; }

TEST(CustomMaterial, UniformReachesItsShaderAndAChangedValueShowsNextFrame) {
    MaterialTypeDesc desc;
    desc.has_uniform = true;
    const std::uint32_t probe = material_type("ProbeMaterial", desc, "probe");
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(2, 2));
    // The first component selects what the probe shader shows; at 0 it outputs the other three as
    // colour.
    draw_custom(scene, quad, probe, {0, 0.2f, 0.4f, 0.6f});
    front_camera(scene);
    EXPECT_TRUE(near(pixel(draw(scene, 8, 8), 4, 4), srgb8({0.2f, 0.4f, 0.6f}), 1));
    // Only the draw item changes here. A renderer that kept the uniform from the first frame would
    // show the old colour again.
    scene.frame.draws[0].custom_uniform = {0, 0.9f, 0.1f, 0.0f};
    EXPECT_TRUE(near(pixel(draw(scene, 8, 8), 4, 4), srgb8({0.9f, 0.1f, 0.0f}), 1));

    // Many values of one type in one frame: each draw reads its own.
    Scene many;
    // Each quad is 0.5 units or 16 pixels wide, so quad i fills columns 16i to 16i + 15 and the
    // sample at 4 + 16i falls inside it. If the draws shared one uniform slot, all four would show
    // the same red.
    const auto small = many.meshes.add(rectangle_mesh(0.25f, 0.25f));
    for (int i = 0; i < 4; ++i)
        draw_custom(many, small, probe, {0, 0.25f * float(i), 0, 1}, at({-0.75f + 0.5f * float(i), 0, 0}));
    front_camera(many);
    const RgbaImage image = draw(many, 64, 64);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(pixel(image, 4 + 16 * i, 32), srgb8({0.25f * float(i), 0, 1}), 1)) << i;
}

TEST(CustomMaterial, FragmentsSeeUvNormalWorldPositionCameraAndTime) {
    MaterialTypeDesc desc;
    desc.has_uniform = true;
    const std::uint32_t probe = material_type("ProbeMaterial", desc, "probe");
    // Renders a fresh scene for each call, with the mode as the first uniform component, and
    // returns one pixel. The quad fills the view exactly, so pixel positions map straight to uv:
    // the centre of pixel 1 is at 1.5 / 64.
    const auto show = [&](float mode, std::uint32_t x, std::uint32_t y, float time = 0.0f) {
        Scene scene;
        draw_custom(scene, scene.meshes.add(rectangle_mesh(1, 1)), probe, {mode, 0, 0, 0});
        front_camera(scene);
        scene.frame.time = time;
        return pixel(draw(scene, 64, 64), x, y);
    };
    // uv: u to the right, v downwards.
    EXPECT_TRUE(near(show(1, 1, 1), srgb8({1.5f / 64, 1.5f / 64, 0}), 3)) << show(1, 1, 1);
    EXPECT_TRUE(near(show(1, 62, 62), srgb8({62.5f / 64, 62.5f / 64, 0}), 3)) << show(1, 62, 62);
    // The rectangle faces +Z.
    EXPECT_TRUE(near(show(2, 32, 32), srgb8({0.5f, 0.5f, 1.0f}), 1)) << show(2, 32, 32);
    // World x grows to the right, world y upwards.
    EXPECT_GT(show(3, 60, 32)[0], show(3, 4, 32)[0]);
    EXPECT_GT(show(3, 32, 4)[1], show(3, 32, 60)[1]);
    // Time 5 s and the camera 5 units away.
    EXPECT_TRUE(near(show(4, 32, 32, 5.0f), srgb8({0.5f, 0.5f, 0.0f}), 2)) << show(4, 32, 32, 5.0f);
}

TEST(CustomMaterial, TypeWithoutFieldDrawsWithItsEmptySet) {
    // With a default desc there is no uniform, so the draw's value has nowhere to go and the
    // shader's own green must appear.
    const std::uint32_t constant = material_type("ConstantMaterial", MaterialTypeDesc{}, "constant");
    Scene scene;
    draw_custom(scene, scene.meshes.add(rectangle_mesh(2, 2)), constant, {});
    front_camera(scene);
    EXPECT_TRUE(near(pixel(draw(scene, 8, 8), 4, 4), {0, 255, 0, 255}, 1));
}

TEST(CustomMaterial, BlendModesOverAGreyBackground) {
    struct Case {
        const char* name;
        MaterialBlend blend;
        glm::vec3 expected;  // linear; the quad is (0.5, 0, 0) with alpha 0.5 over 0.25 grey
    };
    // Blending happens in linear space. Alpha: red 0.5 * 0.5 + 0.25 * 0.5 = 0.375, the others
    // 0.125. Premultiplied does not scale the source: 0.5 + 0.125 = 0.625. Add scales the source
    // by alpha but keeps the whole background: 0.25 + 0.25 = 0.5. Opaque ignores alpha.
    const Case cases[] = {
        {"OpaqueColor", MaterialBlend::Opaque, {0.5f, 0, 0}},
        {"AlphaColor", MaterialBlend::Alpha, {0.375f, 0.125f, 0.125f}},
        {"PremultipliedColor", MaterialBlend::Premultiplied, {0.625f, 0.125f, 0.125f}},
        {"AddColor", MaterialBlend::Add, {0.5f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        Scene scene;
        draw_custom(scene, scene.meshes.add(rectangle_mesh(2, 2)), color_type(c.name, c.blend), {0.5f, 0, 0, 0.5f});
        scene.frame.clear_color = Color::linear(0.25f, 0.25f, 0.25f);
        front_camera(scene);
        const Rgba got = pixel(draw(scene, 8, 8), 4, 4);
        EXPECT_TRUE(near(got, srgb8(c.expected), 2)) << c.name << " " << got << " " << srgb8(c.expected);
    }
}

TEST(CustomMaterial, SortBiasDrawsTheTerrainFirstAmongBlendedMeshesAndTiesKeepTheirOrder) {
    const std::uint32_t terrain = color_type("TerrainLikeColor", MaterialBlend::Alpha, -1000.0f);
    const std::uint32_t plain = color_type("AlphaColor", MaterialBlend::Alpha);
    const glm::vec4 red{1, 0, 0, 0.5f}, blue{0, 0, 1, 0.5f};
    // Over black: the one drawn last keeps 0.5 of its colour, the first 0.25.
    const Rgba red_last = srgb8({0.5f, 0, 0.25f}), blue_last = srgb8({0.25f, 0, 0.5f});
    // The second quad's z sets its distance to the camera at z = 5: 1 puts it nearer than the
    // first, -1 further away.
    const auto draw_pair = [&](std::uint32_t first_type, glm::vec4 first, std::uint32_t second_type, glm::vec4 second,
                               float second_z = 0.0f) {
        Scene scene;
        const auto quad = scene.meshes.add(rectangle_mesh(2, 2));
        draw_custom(scene, quad, first_type, first);
        draw_custom(scene, quad, second_type, second, at({0, 0, second_z}));
        front_camera(scene);
        return pixel(draw(scene, 8, 8), 4, 4);
    };
    // Same distance, no bias: the order they were listed in.
    EXPECT_TRUE(near(draw_pair(plain, red, plain, blue), blue_last, 2));
    // Swapping the colours rules out a sort that happens to favour one of them.
    EXPECT_TRUE(near(draw_pair(plain, blue, plain, red), red_last, 2));
    // The terrain, listed last and even nearer, is drawn first.
    EXPECT_TRUE(near(draw_pair(plain, blue, terrain, red), blue_last, 2));
    // By distance alone the red quad at z = 1 would be drawn last; the bias of -1000 outweighs
    // that one unit and puts it underneath.
    EXPECT_TRUE(near(draw_pair(plain, blue, terrain, red, 1.0f), blue_last, 2));
    // Without bias, back to front: the nearer one is drawn last whatever the order.
    EXPECT_TRUE(near(draw_pair(plain, blue, plain, red, -1.0f), blue_last, 2));
}

TEST(CustomMaterial, WithoutDepthWritesANearMeshDoesNotHideWhatIsDrawnAfterIt) {
    // Opaque draws go by type: the first registered type draws first.
    const std::uint32_t near_type = color_type("NoDepthColor", MaterialBlend::Opaque, 0.0f, false);
    const std::uint32_t far_type = color_type("FarOpaqueColor", MaterialBlend::Opaque);
    // The picture proves nothing unless the near quad is drawn first. In the other order the near
    // quad would cover the far one by passing the depth test, whether or not it writes depth.
    ASSERT_LT(near_type, far_type);
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(2, 2));
    // At z = 1 this quad is nearer to the camera, yet the blue one behind it must win because no
    // depth was left to reject it.
    draw_custom(scene, quad, near_type, {1, 0, 0, 1}, at({0, 0, 1}));
    draw_custom(scene, quad, far_type, {0, 0, 1, 1});
    front_camera(scene);
    EXPECT_TRUE(near(pixel(draw(scene, 8, 8), 4, 4), {0, 0, 255, 255}, 1));
    // A near mesh that writes depth (standard ones draw before custom ones) hides the far one.
    scene.frame.draws[0].custom_type = -1;
    // A standard opaque material writes depth, so the blue quad drawn after it at z = 0 now fails
    // the depth test.
    scene.frame.draws[0].material = scene.unlit(Color::srgb(1, 0, 0));
    EXPECT_TRUE(near(pixel(draw(scene, 8, 8), 4, 4), {255, 0, 0, 255}, 1));
}

TEST(CustomMaterial, LinePolygonModeOutlinesTrianglesAndOpaqueIgnoresAlpha) {
    const std::uint32_t lines = color_type("LineColor", MaterialBlend::Opaque, 0.0f, true, true);
    Scene scene;
    draw_custom(scene, scene.meshes.add(rectangle_mesh(0.5f, 0.5f)), lines, {1, 1, 1, 0.4f});
    front_camera(scene);
    const RgbaImage image = draw(scene, 64, 64);
    // The square spans pixels 16..48: its inside is left clear, its edges are drawn, fully opaque.
    EXPECT_TRUE(near(pixel(image, 24, 40), {0, 0, 0, 255}, 1));
    // Looks for the left edge at column 16, give or take two pixels, and counts each row at most
    // once because of the break. Rows 18 to 45 leave out the corners, which gives 28 rows if the
    // edge has no gaps.
    int rows = 0;
    for (std::uint32_t y = 18; y < 46; ++y)
        for (std::uint32_t x = 14; x <= 18; ++x)
            if (pixel(image, x, y)[0] > 0) {
                // Full white also shows that the uniform's alpha of 0.4 had no effect on the
                // opaque type.
                EXPECT_TRUE(near(pixel(image, x, y), {255, 255, 255, 255}, 0)) << x << " " << y;
                ++rows;
                break;
            }
    EXPECT_EQ(rows, 28);
    // Line-list meshes draw with it too.
    Scene grid;
    draw_custom(grid, grid.meshes.add(line_list_mesh({{{-1, 0, 0}, {1, 0, 0}}})), lines, {0, 1, 0, 1});
    front_camera(grid);
    // The line runs along y = 0, the boundary between rows 31 and 32, so rasterisation may put it
    // in either row.
    const RgbaImage line = draw(grid, 64, 64);
    EXPECT_TRUE(near(pixel(line, 32, 32), {0, 255, 0, 255}, 1) || near(pixel(line, 32, 31), {0, 255, 0, 255}, 1));
}

TEST(CustomMaterial, PipelinesOfATypeCanBeMadeAheadOfItsFirstDraw) {
    // This key is used nowhere else here, so no earlier test has built its pipelines.
    const std::uint32_t type = color_type("PreparedColor", MaterialBlend::Premultiplied, 0.0f, false);
    Renderer& r = renderer();
    // The sample count is part of the pipeline, so it has to match the camera's 4 below for the
    // prepared one to be used.
    r.prepare_custom_material(type, PrimitiveTopology::TriangleList, 4);
    Scene scene;
    draw_custom(scene, scene.meshes.add(rectangle_mesh(2, 2)), type, {1, 0, 0, 1});
    front_camera(scene).msaa_samples = 4;
    draw(scene, 8, 8);
    // Counted after a first draw, so that everything else this scene needs is already included.
    // Preparing and drawing once more must then find the existing pipelines and add none.
    const std::size_t before = r.stats().pipelines;
    r.prepare_custom_material(type, PrimitiveTopology::TriangleList, 4);
    draw(scene, 8, 8);
    EXPECT_EQ(r.stats().pipelines, before);
    // A type whose shader is not set yet is skipped, not fatal.
    MaterialTypeDesc pending;
    pending.name = "PendingMaterial";
    // Registered directly, because material_type would also give it a working shader.
    const std::uint32_t waiting = r.register_material_type(pending);
    EXPECT_FALSE(r.material_shader_ready(waiting));
    // Three words cannot be a SPIR-V module, whose header alone takes five. The call must report
    // failure and leave the type without a shader, and the draw below then leaves the background
    // untouched.
    EXPECT_FALSE(r.set_material_shader(waiting, std::vector<std::uint32_t>{1, 2, 3}));
    Scene skipped;
    draw_custom(skipped, skipped.meshes.add(rectangle_mesh(2, 2)), waiting, {});
    front_camera(skipped);
    EXPECT_TRUE(near(pixel(draw(skipped, 8, 8), 4, 4), {0, 0, 0, 255}, 1));
}

// Pixels of a row that are neither background nor the shape's colour: the anti-aliased edge.
int partial_pixels(const RgbaImage& image) {
    // Counts over the whole image and reads red alone, which suits a white shape on black. The
    // margins of 8 at both ends keep slight rounding from counting as an edge.
    int count = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const int r = pixel(image, x, y)[0];
            count += r > 8 && r < 247;
        }
    return count;
}

TEST(Render, MultisamplingSoftensEdgesAndCamerasOfBothKindsCompose) {
    Scene scene;
    const auto quad = scene.meshes.add(rectangle_mesh(0.6f, 0.6f));
    // The tilt makes the edges cut through pixels at varying depths. With one sample a pixel is
    // fully in or out, so none is partial; with four it can be a quarter, half or three quarters
    // covered.
    const glm::mat4 tilted = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 0, 1));
    scene.draw(quad, scene.unlit(Color::white()), tilted);
    CameraItem& camera = front_camera(scene);
    EXPECT_EQ(partial_pixels(draw(scene, 32, 32)), 0);
    scene.frame.cameras[0].msaa_samples = 4;
    const RgbaImage smooth = draw(scene, 32, 32);
    EXPECT_GT(partial_pixels(smooth), 20);
    (void)camera;

    // A multisampled camera under a single-sampled one that keeps what is below, and the other way round.
    for (std::uint8_t first : {std::uint8_t(4), std::uint8_t(1)}) {
        // At 16 pixels per unit the red square is centred on column 8 and ends before column 15,
        // so (8, 16) is inside it and (28, 4) shows background.
        Scene both;
        const auto small = both.meshes.add(rectangle_mesh(0.4f, 0.4f));
        both.draw(small, both.unlit(Color::srgb(1, 0, 0)), at({-0.5f, 0, 0}));
        CameraItem& base = front_camera(both);
        base.msaa_samples = first;
        base.camera.clear_color = ClearColorConfig::custom(Color::srgb(0, 0, 1));
        CameraItem& overlay = front_camera(both);
        overlay.camera.order = 1;
        overlay.msaa_samples = first == 4 ? 1 : 4;
        // Both cameras draw the red square, so red alone would not show that the first picture
        // survived. The blue does: it comes from the lower camera's clear and must carry over
        // although the sample counts differ.
        overlay.camera.clear_color = ClearColorConfig::none();
        const RgbaImage image = draw(both, 32, 32);
        EXPECT_TRUE(near(pixel(image, 8, 16), {255, 0, 0, 255}, 2)) << int(first) << pixel(image, 8, 16);
        EXPECT_TRUE(near(pixel(image, 28, 4), {0, 0, 255, 255}, 2)) << int(first) << pixel(image, 28, 4);
    }
}

TEST(Render, FilmicTonemappingRollsHighlightsOffBelowWhite) {
    // A black, unlit base leaves the emissive value as the only light, so the linear value
    // reaching the tonemapper is exactly the one passed in.
    const auto shade = [&](Tonemapping tonemapping, float value) {
        Scene scene;
        StandardMaterial material;
        material.base_color = Color::black();
        material.emissive = {value, value, value, 1.0f};
        material.unlit = true;
        scene.draw(scene.meshes.add(rectangle_mesh(2, 2)), scene.materials.add(material));
        front_camera(scene).tonemapping = tonemapping;
        return pixel(draw(scene, 4, 4), 2, 2)[0];
    };
    // Without tonemapping 1 and 6 both clip to 255, which is the loss of detail the film curve has
    // to avoid.
    EXPECT_EQ(shade(Tonemapping::None, 1.0f), 255);
    EXPECT_EQ(shade(Tonemapping::None, 6.0f), 255);
    EXPECT_EQ(shade(Tonemapping::Filmic, 0.0f), 0);
    // Carries the previous result through the loop, so the inputs must stay in rising order;
    // afterwards it holds the result for 6.
    int last = 0;
    for (float value : {0.05f, 0.18f, 1.0f, 3.0f, 6.0f}) {
        const int got = shade(Tonemapping::Filmic, value);
        EXPECT_GT(got, last) << value;
        last = got;
    }
    EXPECT_LT(last, 255);  // 6x emissive is near white, not clipped
    EXPECT_GT(last, 240);
}

TEST(Render, OnePixelTargetsOfBothFormats) {
    for (ImageFormat format : {ImageFormat::Rgba16Float, ImageFormat::Rgba8Srgb}) {
        Scene scene;
        const auto target = scene.images.add(render_target_image(1, 1, format));
        // The camera at z = 5 looks towards z = 10, away from the quad at z = 0. That quad samples
        // this camera's own target, so it must not be drawn into it.
        CameraItem& offscreen = scene.camera_at({0, 0, 5}, {0, 0, 10});  // sees nothing but its clear colour
        offscreen.camera.target = RenderTarget::to_image(target);
        offscreen.camera.clear_color = ClearColorConfig::custom(Color::srgb(1, 1, 0));
        offscreen.msaa_samples = 4;
        // Bloom and four samples are both turned on so that their intermediate images are made at
        // 1 x 1 as well, where the bloom chain has a single level.
        offscreen.bloom = Bloom{};
        StandardMaterial shows;
        shows.unlit = true;
        shows.base_color_texture = target;
        scene.draw(scene.meshes.add(rectangle_mesh(2, 2)), scene.materials.add(shows));
        front_camera(scene);
        // No material or clear in the front view is yellow, so the colour can arrive only through
        // the sampled target.
        const Rgba got = pixel(draw(scene, 8, 8), 4, 4);
        EXPECT_TRUE(near(got, {255, 255, 0, 255}, 3)) << int(format) << got;
    }
}

}  // namespace
