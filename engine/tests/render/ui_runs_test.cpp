// Which interface quads share a draw: large runs of one shape get their own, the small ones go together.
#include "engine/render/vk/ui_runs.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The quad is square, so with the default identity axes its area in pixels is side times side.
// Axes of length 4 multiply that area by sixteen.
UiInstance quad(std::uint32_t shape, float side, glm::vec4 axes = {1, 0, 0, 1}) {
    UiInstance u;
    u.axes = axes;
    u.quad = {0.0f, 0.0f, side, side};
    u.info.x = shape;
    return u;
}

TEST(UiRuns, LargeRunsOfOneShapeAreDrawnApartAndTheSmallOnesBetweenThemTogether) {
    // The areas are 90000, 16, 100 and 6400 px in this order. By the table below, 300 rects of 16
    // px (4800 px in all) earn a run of their own, while two rects and a glyph (132 px) stay in a
    // mixed one.
    const UiInstance big_radial = quad(4, 300), small_rect = quad(0, 4), glyph = quad(6, 10), big_rect = quad(0, 80);
    struct Case {
        const char* what;
        std::vector<UiInstance> instances;
        std::uint32_t first, count;
        // A run reads first index, count, shape, with -1 for a mixed run. Indices count from the
        // start of the whole vector, so a batch starting at 1 yields a first run at 1, not 0.
        std::vector<UiRun> runs;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0, 0, {}},
        {"a screen of small items", {small_rect, glyph, small_rect, glyph}, 0, 4, {{0, 4, -1}}},
        {"a backdrop of large orbs under small sparks",
         {big_radial, big_radial, small_rect, small_rect, glyph}, 0, 5, {{0, 2, 4}, {2, 3, -1}}},
        {"many small quads of one shape add up", std::vector<UiInstance>(300, small_rect), 0, 300, {{0, 300, 0}}},
        {"a large panel between texts", {glyph, big_rect, glyph}, 0, 3, {{0, 1, -1}, {1, 1, 0}, {2, 1, -1}}},
        {"only the batch's own instances", {big_radial, glyph, big_rect, big_radial}, 1, 2, {{1, 1, -1}, {2, 1, 0}}},
        {"a count past the end stops at the end", {big_rect}, 0, 5, {{0, 1, 0}}},
        {"an unknown shape goes with the rest", {quad(9, 300)}, 0, 1, {{0, 1, -1}}},
        // Scaled by the axes: 20 local units at 4 px each is 80 px across.
        {"areas are window pixels", {quad(5, 20, {4, 0, 0, 4})}, 0, 1, {{0, 1, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(split_ui_runs(c.instances, c.first, c.count, 7), c.runs);
    }
}

}  // namespace
