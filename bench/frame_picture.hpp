#pragma once
// The frame a benchmark draws, kept as a PNG for comparing builds: with VELMORIN_BENCH_PICTURES=<folder>,
// `<folder>/<name>.png` holds the last frame drawn when it is called. And the CPU time of its passes.
#include "engine/render/png.hpp"
#include "engine/render/renderer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    std::array<double, engine::timed_pass_count> ms{};
    void add(const engine::RenderStats& stats) {
        for (std::size_t i = 0; i < ms.size(); ++i) ms[i] += stats.pass_cpu_ms[i];
    }
    void report(benchmark::State& state) const {
        for (std::size_t i = 0; i < ms.size(); ++i)
            state.counters[std::string("ms_") + engine::timed_pass_names[i]] =
                benchmark::Counter(ms[i], benchmark::Counter::kAvgIterations);
    }
};

}  // namespace velmorin::bench
