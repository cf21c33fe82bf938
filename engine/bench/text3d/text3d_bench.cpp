// What a floating text costs: one mesh build on the worker, and the frame thread's share when five floating
// texts of thirteen layers each arrive in one frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/text3d/text3d.hpp"
#include "engine/time/time.hpp"

namespace engine {
namespace {

void BM_Text3dBuildOneMesh(benchmark::State& state) {
    TextEngine engine;
    int i = 0;
    for (auto _ : state) {
        auto mesh = build_text_mesh(engine, "- " + std::to_string(10 + i++ % 90), kDefaultFont, {kText3dEmSize, 0.08f, 20});
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_Text3dBuildOneMesh)->Unit(benchmark::kMicrosecond);

// The frame in which 65 text entities are spawned and handed over (timed), and the frames that attach them
// (`attach_frame_us`, summed).
void BM_Text3dFrameWithFiveFloatingTexts(benchmark::State& state) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    app.add_plugin(Text3dPlugin{});
    app.update();
    int round = 0;
    double attach_ns = 0;
    for (auto _ : state) {
        std::vector<Entity> spawned;
        for (int t = 0; t < 5; ++t)
            for (int layer = 0; layer < 13; ++layer) {
                Text3d text;
                text.text = "- " + std::to_string(round * 5 + t);
                spawned.push_back(app.world().spawn(std::move(text)));
            }
        app.update();
        state.PauseTiming();
        // Long enough for the worker to finish all five, so one frame usually attaches everything.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            const auto start = std::chrono::steady_clock::now();
            app.update();
            attach_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        } while (app.world().resource<Text3dMeshesResource>().building() > 0);
        for (Entity e : spawned) app.world().despawn(e);
        app.update();
        ++round;
        state.ResumeTiming();
    }
    state.counters["attach_frame_us"] = benchmark::Counter(attach_ns / 1000.0 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Text3dFrameWithFiveFloatingTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine

BENCHMARK_MAIN();
