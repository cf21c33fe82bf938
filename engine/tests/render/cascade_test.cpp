/*
 * Checks how shadow cascades split the view distance, how a light box is fitted round each slice
 * of the camera's frustum, and how casters become texel rectangles in a shadow layer. The cascade
 * tests build a config, fit it to a camera and a light, then project known world points through
 * the resulting matrices and look at where they land. Several of them run over the same list of
 * cameras, so a change to the fitting has to hold for perspective, orthographic and off-centre
 * views alike. The rectangle test needs no camera and uses a hand-made matrix.
 */
#include "engine/render/vk/shadow.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct View {
    std::string name;
    glm::mat4 world;
    Projection projection;
    glm::vec2 size;
    glm::vec3 light;
};

// The order matters to one caller: NearPlaneReachesBackTowardsTheLight takes the view at index 2,
// so new views belong at the end.
std::vector<View> views() {
    OrthographicProjection battle;
    battle.scaling_mode = ScalingMode::auto_min(33.0f, 18.7f);
    OrthographicProjection offset = battle;
    // Moves the visible area off the camera's axis, so a fit that assumed a symmetric frustum
    // would miss corners.
    offset.viewport_origin = {0.0f, 1.0f};
    // The last light points along -Y, parallel to the usual up vector. A light matrix built with
    // that up would have no defined right axis, so the fit must cope with this direction.
    return {
        {"perspective", look_at_world({3, 5, 3}, {0, 0, 0}, {0, 1, 0}), PerspectiveProjection{}, {64, 64}, {0.6f, -1, 0.2f}},
        {"wide perspective", look_at_world({-20, 2, 7}, {5, 0, -3}, {0, 1, 0}), PerspectiveProjection{1.4f, 0.1f, 1000.0f},
         {1920, 1080}, {-0.3f, -0.2f, 0.9f}},
        {"battle", look_at_world({0, 10.7f, 11.5f}, {0, 0, 0}, {0, 1, 0}), battle, {1280, 720}, {0.2f, -0.95f, 0.22f}},
        {"off-centre orthographic, light straight down", look_at_world({4, 8, -6}, {0, 0, 0}, {0, 1, 0}), offset,
         {800, 600}, {0, -1, 0}},
    };
}

TEST(Cascades, RangesStartAtTheMinimumThenOverlapThePreviousBound) {
    // The last argument is the share of overlap: each later cascade starts at 0.8 of the previous
    // bound. Cascade 1 therefore covers 8 to 24.66, and between 8 and 10 both it and cascade 0
    // have data.
    const CascadeShadowConfig config = build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f);
    EXPECT_FLOAT_EQ(cascade_range(config, 0).near, 0.1f);
    EXPECT_FLOAT_EQ(cascade_range(config, 0).far, 10.0f);
    for (std::uint32_t i = 1; i < 4; ++i) {
        EXPECT_FLOAT_EQ(cascade_range(config, i).near, 0.8f * config.far_bounds[i - 1]) << i;
        EXPECT_FLOAT_EQ(cascade_range(config, i).far, config.far_bounds[i]) << i;
    }
    EXPECT_NEAR(config.far_bounds[1], 24.66f, 0.01f);
    EXPECT_FLOAT_EQ(cascade_range(config, 3).far, 150.0f);
}

TEST(Cascades, EverySliceCornerLiesInsideItsLightBox) {
    for (const View& view : views()) {
        const glm::mat4 projection = projection_matrix(view.projection, view.size);
        for (std::uint32_t count = 1; count <= 4; ++count) {
            const CascadeShadowConfig config = build_cascade_config(count, 0.1f, 150.0f, 10.0f, 0.2f);
            const auto fits = fit_cascades(config, view.light, view.world, projection, 2048);
            for (std::uint32_t i = 0; i < count; ++i) {
                // The corners are rebuilt from the range the fit reports, so the box is tested
                // against the slice it claims to cover. Corner 0 lies on the slice's near plane
                // and corner 7 on its far plane.
                const auto corners = frustum_slice_corners(view.world, projection, fits[i].range.near, fits[i].range.far);
                // The slice really lies at those distances along the camera's forward.
                const glm::vec3 eye(view.world[3]), forward = -glm::normalize(glm::vec3(view.world[2]));
                // The tolerance grows with the far distance, since the rounding error of
                // unprojected points does too: 0.01 at 10 units, 0.15 at 150.
                EXPECT_NEAR(glm::dot(corners[0] - eye, forward), fits[i].range.near, 1e-3f * fits[i].range.far);
                EXPECT_NEAR(glm::dot(corners[7] - eye, forward), fits[i].range.far, 1e-3f * fits[i].range.far);
                for (const glm::vec3& corner : corners) {
                    const glm::vec4 clip = fits[i].view_proj * glm::vec4(corner, 1.0f);
                    // The light's projection is orthographic, so w stays 1 and x, y and z can be
                    // compared without a divide.
                    EXPECT_FLOAT_EQ(clip.w, 1.0f);
                    EXPECT_LE(std::abs(clip.x), 1.0f) << view.name << " cascade " << i;
                    EXPECT_LE(std::abs(clip.y), 1.0f) << view.name << " cascade " << i;
                    // Depth is strict at both ends: a corner exactly on the near or far plane
                    // could be lost to rounding.
                    EXPECT_GT(clip.z, 0.0f) << view.name << " cascade " << i;
                    EXPECT_LT(clip.z, 1.0f) << view.name << " cascade " << i;
                }
            }
        }
    }
}

TEST(Cascades, NearPlaneReachesBackTowardsTheLight) {
    const View view = views()[2];
    const glm::mat4 projection = projection_matrix(view.projection, view.size);
    const CascadeShadowConfig config = build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f);
    // The final 100 is how far the box extends back towards the light; the caster, at 60, must fit
    // within it.
    const auto fits = fit_cascades(config, view.light, view.world, projection, 2048, 100.0f);
    // A caster 60 units up the light's path from the board's centre is still inside the first box, nearer
    // the light than the board.
    const glm::vec3 ground(0.0f), caster = ground - glm::normalize(view.light) * 60.0f;
    const glm::vec4 g = fits[0].view_proj * glm::vec4(ground, 1), c = fits[0].view_proj * glm::vec4(caster, 1);
    EXPECT_LE(c.z, 1.0f);
    // Depth is reversed: nearer to the light means a larger z. Moving along the light's own
    // direction changes depth alone, which is why x and y must match.
    EXPECT_GT(c.z, g.z);
    EXPECT_NEAR(c.x, g.x, 1e-4f);
    EXPECT_NEAR(c.y, g.y, 1e-4f);
}

TEST(Cascades, BoxesKeepTheirSizeAndMoveByWholeTexelsAsTheCameraMoves) {
    for (const View& view : views()) {
        const glm::mat4 projection = projection_matrix(view.projection, view.size);
        const CascadeShadowConfig config = build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f);
        // The light stays the same in both fits, so any change between them comes from the camera.
        const auto before = fit_cascades(config, view.light, view.world, projection, 1024);
        // Slide and turn the camera a little.
        const glm::mat4 moved =
            glm::rotate(glm::translate(glm::mat4(1.0f), {0.37f, -0.11f, 0.23f}), 0.05f, glm::vec3(0, 1, 0)) * view.world;
        const auto after = fit_cascades(config, view.light, moved, projection, 1024);
        for (std::uint32_t i = 0; i < 4; ++i) {
            // A texel size that varied with the camera's position or angle would make shadow edges
            // crawl, even with the box snapped to whole texels.
            EXPECT_FLOAT_EQ(before[i].texel, after[i].texel) << view.name << " cascade " << i;
            // A fixed world point lands on the same spot within its texel.
            const glm::vec4 point(1.3f, 0.2f, -0.7f, 1.0f);
            // Clip space is 2 wide over 1024 texels, so multiplying by 512 gives texels. The shift
            // between the fits may be large, but its fraction must be close to zero.
            const glm::vec2 a = glm::vec2(before[i].view_proj * point) * 512.0f;
            const glm::vec2 b = glm::vec2(after[i].view_proj * point) * 512.0f;
            const glm::vec2 shift = b - a;
            EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f) << view.name << " cascade " << i;
            EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f) << view.name << " cascade " << i;
        }
    }
}

}  // namespace

TEST(ShadowRects, CasterRectanglesCoverTheirSpheresAndMergeWhereTheyOverlap) {
    // A box of half size 10 around the origin, looking down: x and y map to texels directly.
    glm::mat4 box(1.0f);
    // At 0.1 per unit over 100 texels, one unit is 5 texels and the origin lands on texel 50. A
    // radius of 1 thus gives 45 to 55.
    box[0][0] = box[1][1] = 0.1f;
    const TexelRect rect = caster_texel_rect(box, {0, 0, 0, 1}, 100);
    // The sphere spans texels 45 to 55; two texels of margin before, three after (the end is exclusive).
    EXPECT_EQ(rect.x0, 43u);
    EXPECT_EQ(rect.y0, 43u);
    EXPECT_EQ(rect.x1, 58u);
    EXPECT_EQ(rect.y1, 58u);
    // At x = 50 the centre projects to 5, far outside -1..1, and the result must be an empty
    // rectangle, not one wrapped round or clamped to the border.
    const TexelRect off = caster_texel_rect(box, {50, 0, 0, 1}, 100);
    EXPECT_FALSE(off.x1 > off.x0 && off.y1 > off.y0) << "a sphere off the layer covers nothing";
    const TexelRect edge = caster_texel_rect(box, {-10, 0, 0, 1}, 100);
    EXPECT_EQ(edge.x0, 0u) << "clamped to the layer";
    // A negative radius marks a caster without bounds, which cannot be narrowed down and takes all
    // 100 texels.
    const TexelRect whole = caster_texel_rect(box, {0, 0, 0, -1}, 100);
    EXPECT_EQ(whole.x1 - whole.x0, 100u) << "an unbounded caster covers the layer";

    struct Case {
        std::string name;
        std::vector<TexelRect> in;
        std::size_t out;
    };
    // In the last two cases the third rectangle joins two that are apart, so one pass over
    // neighbouring pairs is not enough: the union of two must be tested again against the rest.
    const Case cases[] = {
        {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, 2},
        {"touching edges do not overlap", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 2},
        {"overlapping", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 1},
        {"a chain merges whole", {{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 0, 32, 4}}, 1},
        {"a merge that reaches a third", {{0, 0, 10, 10}, {12, 12, 20, 20}, {5, 5, 13, 13}}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<TexelRect> merged = merge_texel_rects(c.in);
        EXPECT_EQ(merged.size(), c.out) << c.name;
        // Every input must lie whole within a single output; being covered by several together
        // does not count.
        for (const TexelRect& a : c.in) {
            const bool covered = std::any_of(merged.begin(), merged.end(), [&](const TexelRect& m) {
                return m.x0 <= a.x0 && m.y0 <= a.y0 && m.x1 >= a.x1 && m.y1 >= a.y1;
            });
            EXPECT_TRUE(covered) << c.name;
        }
        // The outputs must also be pairwise disjoint, with exclusive ends, so no texel belongs to
        // two of them.
        for (std::size_t i = 0; i < merged.size(); ++i)
            for (std::size_t j = i + 1; j < merged.size(); ++j)
                EXPECT_FALSE(merged[i].x0 < merged[j].x1 && merged[j].x0 < merged[i].x1 && merged[i].y0 < merged[j].y1 &&
                             merged[j].y0 < merged[i].y1)
                    << c.name;
    }
}
