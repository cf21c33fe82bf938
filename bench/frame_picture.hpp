#pragma once
// The frame a benchmark draws, kept as a PNG for comparing builds: with VELMORIN_BENCH_PICTURES=<folder>,
// `<folder>/<name>.png` holds the last frame drawn when it is called. And the CPU time of its passes.
#include "engine/render/png.hpp"
#include "engine/render/renderer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmorin::bench {

inline void keep_picture(engine::Renderer& renderer, const std::string& name) {
    const char* folder = std::getenv("VELMORIN_BENCH_PICTURES");
    if (!folder || !*folder) return;
    auto picture = renderer.read_back();
    if (!picture) {
        std::fprintf(stderr, "no picture of %s: %s\n", name.c_str(), picture.error().c_str());
        return;
    }
    if (auto written = engine::write_png(std::string(folder) + "/" + name + ".png", *picture); !written)
        std::fprintf(stderr, "cannot keep the picture of %s: %s\n", name.c_str(), written.error().c_str());
}

// What `Renderer::time_passes` measured, summed over the benchmark's frames and reported a frame.
struct PassTimes {
    std::vector<engine::PassTime> steps;
    void add(const engine::RenderStats& stats) {
        for (const engine::PassTime& timed : stats.pass_cpu_ms) {
            auto step = std::find_if(steps.begin(), steps.end(),
                                     [&](const engine::PassTime& s) { return s.name == timed.name; });
            if (step == steps.end()) steps.push_back(timed);
            else step->cpu_ms += timed.cpu_ms;
        }
    }
    void report(benchmark::State& state) const {
        for (const engine::PassTime& step : steps)
            state.counters["ms_" + std::string(step.name)] =
                benchmark::Counter(step.cpu_ms, benchmark::Counter::kAvgIterations);
    }
};

}  // namespace velmorin::bench
