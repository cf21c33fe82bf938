#include "render_fixture.hpp"

#include "engine/render/ui_draw.hpp"
#include "engine/render/vk/post_process/bloom.hpp"

#include <optional>
#include <string>
#include <vector>

using namespace engine;
using namespace render_test;

namespace {

// A 16-pixel unlit square glowing at 6x on black, in the middle of a 64 x 64 frame (8 units high).
Scene glowing_square(std::optional<Bloom> bloom) {
    Scene scene;
    StandardMaterial glow;
    glow.base_color = Color::black();
    glow.unlit = true;
    glow.emissive = {6, 6, 6, 1};
    scene.draw(scene.meshes.add(rectangle_mesh(1, 1)), scene.materials.add(glow));
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(8.0f);
    scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho).bloom = bloom;
    return scene;
}

// An unlit surface of linear 0.2 filling the frame.
Scene dim_surface(std::optional<Bloom> bloom) {
    Scene scene;
    scene.draw(scene.meshes.add(rectangle_mesh(20, 20)), scene.unlit(Color::linear(0.2f, 0.2f, 0.2f)));
    scene.camera_at({0, 0, 5}).bloom = bloom;
    return scene;
}

TEST(Bloom, BrightSquareGlowsPastItsEdgesAndFadesWithDistance) {
    const RgbaImage plain = draw(glowing_square(std::nullopt));
    const RgbaImage glowing = draw(glowing_square(Bloom{}));
    EXPECT_GT(renderer().stats().bloom_passes, 0u);
    // The square covers columns 24..39; look right of it on the middle row, and above it.
    for (std::uint32_t x : {42u, 46u, 54u}) EXPECT_TRUE(near(pixel(plain, x, 32), {0, 0, 0, 255}, 0)) << x;
    const float near_edge = luminance(pixel(glowing, 42, 32));
    const float farther = luminance(pixel(glowing, 46, 32));
    const float far = luminance(pixel(glowing, 54, 32));
    EXPECT_GT(near_edge, 40.0f);
    EXPECT_GT(near_edge, farther + 5.0f);
    EXPECT_GT(farther, far);
    EXPECT_GT(luminance(pixel(glowing, 32, 21)), luminance(pixel(glowing, 32, 12)));
    // Symmetric: the glow is not shifted by a flipped or offset level.
    EXPECT_TRUE(near(pixel(glowing, 42, 32), pixel(glowing, 21, 32), 6))
        << pixel(glowing, 42, 32) << " vs " << pixel(glowing, 21, 32);
    EXPECT_TRUE(near(pixel(glowing, 32, 42), pixel(glowing, 32, 21), 6))
        << pixel(glowing, 32, 42) << " vs " << pixel(glowing, 32, 21);
    // The square itself stays white.
    EXPECT_TRUE(near(pixel(glowing, 32, 32), {255, 255, 255, 255}, 0)) << pixel(glowing, 32, 32);
}

TEST(Bloom, NoBloomOrZeroIntensityLeavesTheBackgroundBlack) {
    Bloom off;
    off.intensity = 0.0f;
    for (const std::optional<Bloom>& bloom : {std::optional<Bloom>{}, std::optional<Bloom>{off}}) {
        const RgbaImage image = draw(glowing_square(bloom));
        EXPECT_EQ(renderer().stats().bloom_passes, 0u);
        for (std::uint32_t x : {0u, 20u, 42u, 63u}) EXPECT_TRUE(near(pixel(image, x, 32), {0, 0, 0, 255}, 0)) << x;
    }
}

TEST(Bloom, CompositeModeAndThresholdOnADimSurface) {
    const float plain = luminance(pixel(draw(dim_surface(std::nullopt)), 32, 32));
    ASSERT_GT(plain, 100.0f);
    struct Case {
        const char* name;
        Bloom::CompositeMode mode;
        float threshold;
        float min_gain, max_gain;  // in 8-bit levels, against no bloom
    };
    const Case cases[] = {
        {"energy-conserving keeps it", Bloom::CompositeMode::EnergyConserving, 0.0f, -3.0f, 3.0f},
        {"additive brightens it", Bloom::CompositeMode::Additive, 0.0f, 8.0f, 255.0f},
        {"a threshold above it keeps it out", Bloom::CompositeMode::Additive, 1.0f, -2.0f, 2.0f},
        {"a soft knee lets a little in", Bloom::CompositeMode::Additive, 0.3f, 1.0f, 255.0f},
    };
    for (const Case& c : cases) {
        Bloom bloom;
        bloom.composite_mode = c.mode;
        bloom.threshold = c.threshold;
        bloom.threshold_softness = c.threshold > 0.0f && c.threshold < 1.0f ? 1.0f : 0.0f;
        const RgbaImage image = draw(dim_surface(bloom));
        for (auto [x, y] : {std::pair{32u, 32u}, std::pair{0u, 0u}, std::pair{63u, 40u}}) {
            const float gain = luminance(pixel(image, x, y)) - plain;
            EXPECT_GE(gain, c.min_gain) << c.name << " at " << x << "," << y;
            EXPECT_LE(gain, c.max_gain) << c.name << " at " << x << "," << y;
        }
    }
}

TEST(Bloom, TinyOddAndChangingTargetSizes) {
    // Each size in turn (and back) replaces the chain; the draw checks for validation messages.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {37, 23}, {2, 64}, {64, 64}, {37, 23}};
    for (auto [w, h] : sizes) {
        const RgbaImage image = draw(glowing_square(Bloom{}), w, h);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        EXPECT_GT(renderer().stats().bloom_passes, 0u) << w << "x" << h;
    }
    // The odd target still glows around its square (2.875 px per unit: columns 16..21).
    const RgbaImage odd = draw(glowing_square(Bloom{}), 37, 23);
    EXPECT_GT(luminance(pixel(odd, 24, 11)), 20.0f) << pixel(odd, 24, 11);
}

TEST(Bloom, TwoCamerasBloomInTurn) {
    Scene scene = glowing_square(Bloom{});
    const std::uint32_t one = (draw(scene), renderer().stats().bloom_passes);
    // A second camera over the first, seeing the same square from further away.
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(16.0f);
    CameraItem& second = scene.camera_at({0, 0, 5}, {0, 0, 0}, ortho);
    second.camera.order = 1;
    second.camera.clear_color = ClearColorConfig::none();
    second.bloom = Bloom{};
    const RgbaImage image = draw(scene);
    EXPECT_EQ(renderer().stats().bloom_passes, 2 * one);
    EXPECT_GT(luminance(pixel(image, 42, 32)), 40.0f);
}

TEST(Bloom, ChainLevels) {
    struct Case {
        VkExtent2D target;
        std::uint32_t max_dimension;
        VkExtent2D first;
        std::size_t levels;
    };
    const Case cases[] = {
        {{1920, 1080}, 512, {512, 288}, 8},  // down to 4 x 2
        {{64, 64}, 512, {64, 64}, 6},        // smaller targets start at their own size
        {{37, 23}, 512, {37, 23}, 4},        // 18 x 11, 9 x 5, 4 x 2
        {{1, 1}, 512, {1, 1}, 1},
        {{4000, 10}, 512, {512, 1}, 1},
        {{300, 600}, 0, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        const auto levels = bloom_chain_extents(c.target, c.max_dimension);
        ASSERT_EQ(levels.size(), c.levels) << c.target.width << "x" << c.target.height;
        EXPECT_EQ(levels[0].width, c.first.width);
        EXPECT_EQ(levels[0].height, c.first.height);
        for (std::size_t i = 1; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].width, std::max(levels[i - 1].width / 2, 1u));
            EXPECT_EQ(levels[i].height, std::max(levels[i - 1].height / 2, 1u));
        }
    }
}

std::vector<std::string> step_names(const RenderStats& stats) {
    std::vector<std::string> names;
    for (const PassTime& step : stats.pass_cpu_ms) names.emplace_back(step.name);
    return names;
}

TEST(PostProcessChain, PassesTimedApartDrawTheSamePictureAndReportEachStepInAFramesOrder) {
    // The glowing square under the film curve, and a half-transparent interface box over its corner: timed
    // apart, the interface goes onto the composite's output in a rendering pass of its own.
    Scene scene = glowing_square(Bloom{});
    scene.frame.cameras.back().tonemapping = Tonemapping::Filmic;
    UiInstance box;
    box.box = box.quad = {16, 16, 32, 32};
    box.color = {1, 0, 0, 0.5f};
    box.info.x = static_cast<std::uint32_t>(UiShape::Rect);
    push_ui_instance(scene.frame.ui, box, {-1e30f, -1e30f, 1e30f, 1e30f});

    const RgbaImage together = draw(scene);
    EXPECT_TRUE(renderer().stats().pass_cpu_ms.empty());
    renderer().time_passes(true);
    const RgbaImage apart = draw(scene);
    const std::vector<std::string> steps = step_names(renderer().stats());
    renderer().time_passes(false);

    EXPECT_EQ(differing_pixels(together, apart), 0u);
    EXPECT_GT(pixel(apart, 20, 20)[0], pixel(apart, 20, 20)[1] + 40) << pixel(apart, 20, 20);  // the box shows
    EXPECT_GT(luminance(pixel(apart, 42, 32)), luminance(pixel(apart, 60, 32)) + 5.0f);        // and the glow
    EXPECT_EQ(steps, (std::vector<std::string>{"uploads", "shadows", "scene", "bloom", "composite", "interface"}));
}

}  // namespace
