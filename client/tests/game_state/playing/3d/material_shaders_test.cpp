// The materials' colours at the values where their looks change.
#include "game_state/playing/3d/material_shaders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velmorin::game_state::playing::three_d {
namespace {

using glm::vec2;
using glm::vec4;

// Calls `f` on an n x n grid of uv points inside (0, 1).
void for_grid(int n, const std::function<void(vec2)>& f) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) f({(float(i) + 0.5f) / float(n), (float(j) + 0.5f) / float(n)});
}

float largest(vec4 c) { return std::max({c.r, c.g, c.b}); }

TEST(SceneryShaders, LineTakesItsColourAsItIs) {
    EXPECT_EQ(line_material_color({0.2f, 0.3f, 0.4f, 0.4f}), vec4(0.2f, 0.3f, 0.4f, 0.4f));
}

TEST(SceneryShaders, StarsAreTransparentBetweenStarsAndAlphaFollowsTheBrightestChannel) {
    int lit = 0, dark = 0;
    for_grid(200, [&](vec2 uv) {
        const vec4 c = stars_color(uv, 3.0f);
        EXPECT_FLOAT_EQ(c.a, std::clamp(largest(c), 0.0f, 1.0f));
        if (c.a > 0.2f) ++lit;
        if (c.a == 0.0f) ++dark;
    });
    // Mostly empty sky with some stars in it.
    EXPECT_GT(lit, 50);
    EXPECT_GT(dark, 30000);
    // The same fragment at the same time gives the same colour; the pulse changes it over time.
    EXPECT_EQ(stars_color({0.3f, 0.6f}, 1.0f), stars_color({0.3f, 0.6f}, 1.0f));
}

TEST(SceneryShaders, TerrainIsEverywhereOfAlpha088AndShadedPerCell) {
    for (float t : {0.0f, 17.5f})
        for_grid(40, [&](vec2 uv) { EXPECT_FLOAT_EQ(board_terrain_color(uv * 30.0f - 7.0f, t).a, 0.88f); });
    // Pure world space: the colour depends on the point, not on the mesh.
    EXPECT_NE(board_terrain_color({2.0f, 3.0f}, 0.0f), board_terrain_color({9.0f, 3.0f}, 0.0f));
}

TEST(SceneryShaders, FogBankFadesWithTheDistanceFromTheBoard) {
    EXPECT_FLOAT_EQ(background_fog_envelope(4.6f), 0.0f);
    EXPECT_FLOAT_EQ(background_fog_envelope(9.0f), 0.0f);
    EXPECT_NEAR(background_fog_envelope(2.05f), 0.5f, 1e-6f);  // a quarter of the density once squared
    EXPECT_FLOAT_EQ(background_fog_envelope(-0.5f), 1.0f);
    EXPECT_FLOAT_EQ(background_fog_envelope(-6.0f), 1.0f);

    const vec4 params{8.0f, 8.0f, 29.0f, 29.0f};
    float inside = 0.0f;
    for_grid(29, [&](vec2 uv) {
        const vec4 c = background_fog_color(uv, params, 4.0f);
        EXPECT_LE(c.a, 0.6f);
        EXPECT_GE(c.r, 0.68f - 1e-6f);
        const vec2 p = (uv - 0.5f) * 29.0f;
        // The wisps bend the distance by 1.1 at most: past 5.7 from the board nothing is left.
        if (std::max(std::abs(p.x), std::abs(p.y)) > 8.0f + 5.7f) {
            EXPECT_EQ(c.a, 0.0f) << p.x << " " << p.y;
        }
        if (std::max(std::abs(p.x), std::abs(p.y)) < 6.0f) inside += c.a;
    });
    EXPECT_GT(inside, 0.0f);
}

// Over the halo of cell (5, 5): the quad spans 1.6 around the cell centre.
vec4 halo_of_cell_5_5(vec2 local, vec4 params, float t) {
    return placement_fire_color(vec2(5.0f) + local, local, params, t);
}

TEST(SceneryShaders, PlacementFireOutlinesItsOwnCellAndScalesWithIntensity) {
    const vec4 off{0.0f, 0.0f, 0.0f, 0.0f}, dim{0.8f, 0.0f, 0.0f, 0.0f}, bright{1.4f, 0.0f, 0.0f, 0.0f};
    for_grid(30, [&](vec2 uv) {
        const vec2 local = (uv - 0.5f) * 1.6f;
        EXPECT_EQ(halo_of_cell_5_5(local, off, 2.0f), vec4(0.0f));
        const vec4 a = halo_of_cell_5_5(local, dim, 2.0f), b = halo_of_cell_5_5(local, bright, 2.0f);
        EXPECT_LE(b.a, 1.0f);
        EXPECT_GE(b.a, a.a);
        EXPECT_GE(b.r, a.r);
    });
    // On the outline it glows yellow-white; at the cell's centre almost nothing shows.
    const vec4 edge = halo_of_cell_5_5({0.46f, 0.0f}, dim, 0.0f);
    const vec4 centre = halo_of_cell_5_5({0.0f, 0.0f}, dim, 0.0f);
    EXPECT_GT(edge.a, 0.9f);
    EXPECT_NEAR(edge.g / edge.r, 0.85f, 0.01f);
    EXPECT_LT(centre.a, 0.01f);
    EXPECT_GT(halo_of_cell_5_5({0.46f, 0.0f}, bright, 0.0f).r, edge.r);
    // Past the cell's edge, over the neighbour, it is still this cell's fire fading out, not the
    // neighbour's outline: nothing at the quad's border.
    float beyond = 0.0f;
    for (float t : {0.0f, 0.7f, 1.9f, 3.1f}) beyond = std::max(beyond, halo_of_cell_5_5({0.55f, 0.0f}, dim, t).a);
    EXPECT_LT(beyond, 0.6f);
    EXPECT_GT(beyond, 0.05f) << "the glow spreads past the edge";
    EXPECT_LT(halo_of_cell_5_5({0.8f, 0.0f}, dim, 1.0f).a, 0.05f);
    EXPECT_LT(halo_of_cell_5_5({0.8f, 0.8f}, dim, 1.0f).a, 0.05f);
}

TEST(SceneryShaders, TurnBannerSweepsInHoldsAndIsGone) {
    const vec2 size{1280.0f, 260.0f};
    for_grid(24, [&](vec2 uv) {
        EXPECT_EQ(your_turn_color(uv, size, {0.0f, 0.0f, 0.0f, 0.0f}).a, 0.0f) << "before the sweep";
        EXPECT_LT(your_turn_color(uv, size, {1.0f, 2.0f, 1.0f, 0.0f}).a, 0.01f) << "after the sweep";
    });
    for (float t : {0.32f, 0.5f, 0.66f})
        for (float u : {0.02f, 0.5f, 0.98f})
            EXPECT_GE(your_turn_color({u, 0.5f}, size, {t, 1.0f, 0.0f, 0.0f}).a, 0.5f) << t << " " << u;
    // Green on the local player's turn, crimson on the enemy's.
    const vec4 mine = your_turn_color({0.8f, 0.45f}, size, {0.5f, 0.0f, 0.0f, 0.0f});
    const vec4 theirs = your_turn_color({0.8f, 0.45f}, size, {0.5f, 0.0f, 1.0f, 0.0f});
    EXPECT_GT(mine.g, mine.r);
    EXPECT_GT(theirs.r, 3.0f * theirs.g);
    // Its clock is its own uniform: the same params give the same banner.
    EXPECT_EQ(your_turn_color({0.4f, 0.5f}, size, {0.5f, 1.5f, 0.0f, 0.0f}),
              your_turn_color({0.4f, 0.5f}, size, {0.5f, 1.5f, 0.0f, 0.0f}));
}

TEST(SceneryShaders, GameOverComposesStraightAlphaAndOpensItsBand) {
    EXPECT_EQ(game_over_over(vec4(0.0f), vec4(0.0f)), vec4(0.0f));
    const vec4 half = game_over_over({0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_NEAR(half.r, 0.5f, 1e-6f);
    EXPECT_NEAR(half.b, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(half.a, 1.0f);

    EXPECT_FLOAT_EQ(game_over_band_half(0.0f), 2.0f);
    EXPECT_FLOAT_EQ(game_over_band_half(0.65f), 120.0f);
    EXPECT_FLOAT_EQ(game_over_band_half(1.0f), 120.0f);

    const vec2 size{1280.0f, 720.0f};
    for (float mode : {0.0f, 1.0f, 2.0f})
        for_grid(20, [&](vec2 uv) { EXPECT_EQ(game_over_color(uv, size, {0.0f, 0.0f, mode, 0.0f}).a, 0.0f); });

    // The band's centre, 40 px above the node's: defeat red, victory gold, neutral blue-grey.
    const vec2 band{0.5f, (360.0f - 40.0f) / 720.0f};
    const vec4 defeat = game_over_color(band, size, {1.0f, 0.2f, 0.0f, 0.0f});
    const vec4 victory = game_over_color(band, size, {1.0f, 0.2f, 1.0f, 0.0f});
    const vec4 neutral = game_over_color(band, size, {1.0f, 0.2f, 2.0f, 0.0f});
    EXPECT_GT(defeat.r, 5.0f * defeat.g);
    EXPECT_GT(victory.r, victory.g);
    EXPECT_GT(victory.g, 3.0f * victory.b);
    EXPECT_GT(neutral.b, neutral.r);
    EXPECT_GT(defeat.a, 0.8f);
    // Just outside the open band only the vignette is left.
    EXPECT_LT(game_over_color({0.5f, (320.0f + 125.0f) / 720.0f}, size, {1.0f, 9.0f, 2.0f, 0.0f}).a, 0.1f);
}

TEST(SceneryShaders, GameOverParticlesKeepToTheirTimes) {
    const vec2 size{1280.0f, 720.0f};
    float blood = 0.0f, sparks = 0.0f;
    for_grid(48, [&](vec2 uv) {
        const vec2 p = uv * size;
        EXPECT_EQ(game_over_blood(p, size, 8.0f), vec4(0.0f));
        EXPECT_EQ(game_over_fireworks(p, size, 0.34f).a, 0.0f);
        EXPECT_EQ(game_over_fireworks(p, size, 7.4f).a, 0.0f);
        blood += game_over_blood(p, size, 3.0f).a;
        sparks += game_over_fireworks(p, size, 3.0f).a;
        // Neutral: no glint, no pulse, no particles, so time changes nothing.
        EXPECT_EQ(game_over_color(uv, size, {1.0f, 0.5f, 2.0f, 0.0f}), game_over_color(uv, size, {1.0f, 3.5f, 2.0f, 0.0f}));
    });
    EXPECT_GT(blood, 1.0f);
    EXPECT_GT(sparks, 1.0f);
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d
