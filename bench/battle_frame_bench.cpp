// "Battle frame": one whole frame of a match drawn headless at 1280 x 720 on the Vulkan device the
// environment picks (the software one under scripts/measure_battle_frame), with everything on, then
// with each of shadows, multisampling and bloom turned off to show what it costs.
#include "battle_scene.hpp"

#include "battle_assets_embedded.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace velmorin::battle_testing;

enum class Without { Nothing, Shadows, Msaa, Bloom };

void battle_frame(benchmark::State& state, Without without) {
    std::unique_ptr<engine::App> app = battle_scene(0, battle_assets_embedded_table(), false);
    engine::World& w = app->world();
    for (int i = 0; i < 5; ++i) app->update();  // pipelines, uploads and the board's spawns
    for (engine::Entity e : w.entities()) {
        if (without == Without::Shadows)
            if (auto light = w.get_mut<engine::DirectionalLight>(e)) light->shadows_enabled = false;
        if (!w.has<engine::Camera3d>(e)) continue;
        if (without == Without::Msaa) w.get_mut<engine::Msaa>(e)->samples = 1;
        if (without == Without::Bloom) w.remove<engine::Bloom>(e);
    }
    for (int i = 0; i < 3; ++i) app->update();  // the pipelines of the changed setting
    for (auto _ : state) app->update();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(battle_frame, everything, Without::Nothing)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(battle_frame, no_shadows, Without::Shadows)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(battle_frame, no_msaa, Without::Msaa)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(battle_frame, no_bloom, Without::Bloom)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
