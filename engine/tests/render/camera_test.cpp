/*
 * Checks the camera, shadow cascade and colour maths on plain values, without drawing anything.
 * Projection settings turn a target size into a visible area, a camera matrix and a projection
 * turn world points into logical pixels, and the cascade and colour helpers are held to known
 * bounds and conversions. The tests share no state, so their order does not matter.
 */
#include "engine/render/camera.hpp"
#include "engine/render/color.hpp"
#include "engine/render/light.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Orthographic, MinimumAreaKeepsTheAspect) {
    struct Case {
        glm::vec2 size;
        glm::vec2 area;
    };
    const Case cases[] = {
        {{1920, 1080}, {33.185184f, 18.666666f}},  // 16:9
        {{1600, 1200}, {24.888888f, 18.666666f}},  // 4:3
        {{1280, 1024}, {24.0f, 19.2f}},            // 5:4, narrower than 24 / 18.67
        {{1200, 933.33331f}, {24.0f, 18.666666f}},  // exactly the ratio
    };
    OrthographicProjection p;
    // Neither side may fall below its minimum. At 16:9 the height stays at 18.67 and the width
    // grows to 18.67 * 16 / 9 = 33.19. At 5:4 that height would give a width of 23.33, under 24,
    // so the width is held instead and the height becomes 24 / 1.25 = 19.2.
    p.scaling_mode = ScalingMode::auto_min(24.0f, 18.666666f);
    for (const Case& c : cases) {
        const glm::vec2 area = orthographic_area(p, c.size);
        EXPECT_NEAR(area.x, c.area.x, 1e-3f) << c.size.x << "x" << c.size.y;
        EXPECT_NEAR(area.y, c.area.y, 1e-3f) << c.size.x << "x" << c.size.y;
    }
    // The scale applies after the minimum, so the area may end up smaller than it: 18.67 * 0.5 =
    // 9.33.
    p.scale = 0.5f;
    EXPECT_NEAR(orthographic_area(p, {1920, 1080}).y, 9.333333f, 1e-4f);
    p.scale = 1.0f;
    p.scaling_mode = ScalingMode::window_size(2.0f);
    EXPECT_EQ(orthographic_area(p, {100, 50}), glm::vec2(50, 25));
    // A 0 x 0 target (minimised window) still yields a finite area.
    p.scaling_mode = ScalingMode::auto_min(24.0f, 18.666666f);
    EXPECT_TRUE(std::isfinite(orthographic_area(p, {0, 0}).x));
}

TEST(WorldToViewport, MapsToLogicalPixelsFromTheTopLeft) {
    const glm::vec2 size(800, 600);
    const glm::mat4 camera = look_at_world({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed_vertical(6.0f);  // 100 px per unit
    // Both kinds must agree on the centre, the directions and the rejected points; the exact pixel
    // is checked for the orthographic one alone, after the loop.
    const Projection projections[] = {ortho, PerspectiveProjection{}};
    for (const Projection& projection : projections) {
        const auto centre = world_to_viewport(camera, projection, size, {0, 0, 0});
        ASSERT_TRUE(centre);
        EXPECT_NEAR(centre->x, 400.0f, 1e-3f);
        EXPECT_NEAR(centre->y, 300.0f, 1e-3f);
        const auto up_right = world_to_viewport(camera, projection, size, {1, 1, 0});
        ASSERT_TRUE(up_right);
        EXPECT_GT(up_right->x, 400.0f);
        EXPECT_LT(up_right->y, 300.0f);  // y grows downwards
        EXPECT_FALSE(world_to_viewport(camera, projection, size, {0, 0, 11}));    // behind the camera
        EXPECT_FALSE(world_to_viewport(camera, projection, size, {0, 0, -991}));  // past the far plane
    }
    // One unit is 100 px, so x is 400 + 100 and y, which is flipped, is 300 - 100.
    const auto p = world_to_viewport(camera, ortho, size, {1, 1, 0});
    EXPECT_NEAR(p->x, 500.0f, 1e-3f);
    EXPECT_NEAR(p->y, 200.0f, 1e-3f);
    // The orthographic near plane is 0: a point at the camera itself still maps.
    EXPECT_TRUE(world_to_viewport(camera, ortho, size, {0, 0, 9.999f}));
}

TEST(Camera, LookAtPointsMinusZAtTheTarget) {
    const glm::vec3 eye(-0.5f, 10.666667f, -0.5f), target(7.5f, 0.0f, 7.5f);
    const glm::mat4 world = look_at_world(eye, target, {0, 1, 0});
    // Column 2 of the camera's world matrix is its +Z axis, and the camera looks down the opposite
    // way.
    const glm::vec3 forward = -glm::vec3(world[2]);
    EXPECT_NEAR(glm::dot(forward, glm::normalize(target - eye)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::vec3(world[0]).y, 0.0f, 1e-5f);  // no roll
    EXPECT_EQ(glm::vec3(world[3]), eye);
}

TEST(Light, CascadeBoundsAreGeometric) {
    // Each bound is the previous one times (150 / 10)^(1/3), about 2.466: 10, 24.66, 60.82, 150.
    const CascadeShadowConfig config = build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f);
    EXPECT_EQ(config.num_cascades, 4u);
    EXPECT_NEAR(config.far_bounds[0], 10.0f, 1e-4f);
    EXPECT_NEAR(config.far_bounds[1], 24.66f, 1e-2f);
    EXPECT_NEAR(config.far_bounds[2], 60.82f, 1e-2f);
    EXPECT_FLOAT_EQ(config.far_bounds[3], 150.0f);
    // Counts are clamped to 1..4. A single cascade has to reach the full 150 and ignores the first
    // bound of 10.
    EXPECT_EQ(build_cascade_config(9, 0.1f, 150, 10, 0.2f).num_cascades, 4u);
    const CascadeShadowConfig single = build_cascade_config(0, 0.1f, 150, 10, 0.2f);
    EXPECT_EQ(single.num_cascades, 1u);
    EXPECT_FLOAT_EQ(single.far_bounds[0], 150.0f);
}

TEST(Color, SrgbAndLinearRoundTrip) {
    EXPECT_NEAR(srgb_to_linear(0.5f), 0.214041f, 1e-5f);
    EXPECT_NEAR(linear_to_srgb(0.214041f), 0.5f, 1e-5f);
    const glm::vec4 linear = to_linear(Color::srgb(1.0f, 0.95f, 0.85f, 0.5f));
    EXPECT_NEAR(linear.g, 0.8900f, 1e-4f);
    EXPECT_FLOAT_EQ(linear.a, 0.5f);  // alpha is never encoded
    EXPECT_EQ(to_linear(Color::linear(2, 0, 0)), glm::vec4(2, 0, 0, 1));  // HDR values pass
}

}  // namespace
