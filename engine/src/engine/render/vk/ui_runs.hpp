#pragma once
// How a batch of interface quads is drawn: large runs of one shape through a pipeline made for that shape
// alone (the software rasteriser pays for every shape's code on every pixel of a pipeline for any shape),
// the small runs between them together through the pipeline for any shape, so a screen of many small
// items stays a handful of draw calls.
#include "engine/render/ui_draw.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct UiRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    int shape = -1;  // -1: the pipeline for any shape
    friend bool operator==(const UiRun&, const UiRun&) = default;
};

// Window pixels a run of one shape must cover (the sum of its quads) to get its own draw.
inline constexpr float ui_run_min_area = 64.0f * 64.0f;

// The runs of instances [first, first + count) in order; shapes the shader does not know go with the rest.
std::vector<UiRun> split_ui_runs(std::span<const UiInstance> instances, std::uint32_t first, std::uint32_t count,
                                 std::uint32_t shape_count, float min_area = ui_run_min_area);

}  // namespace engine
