// Frame time of the example scene, headless at 1280 x 720, with a grid of
// extra meshes (instanced: one mesh, two materials). Each iteration is one
// whole app frame: extraction, recording, submission; with two frames in
// flight the steady state includes the GPU's time.
#include "example_scene.hpp"

#include "engine/app/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_ExampleSceneFrame(benchmark::State& state) {
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    engine::App app;
    app.add_plugin(engine::MinimalPlugins{});
    engine::RenderPlugin render;
    render.headless = true;
    render.width = 1280;
    render.height = 720;
    app.add_plugin(render);
    example::spawn_example_scene(app, {int(state.range(0))});
    for (int i = 0; i < 5; ++i) app.update();  // uploads and pipelines out of the way
    auto& context = app.world().resource<engine::RenderContext>();
    if (!context.renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    for (auto _ : state) app.update();
    context.renderer->wait_idle();
    state.counters["draw_calls"] = context.renderer->stats().draw_calls;
    state.counters["instances"] = context.renderer->stats().instances;
}
// The floor: one camera, nothing to draw (clear and composition only).
void BM_EmptyFrame(benchmark::State& state) {
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    engine::App app;
    app.add_plugin(engine::MinimalPlugins{});
    engine::RenderPlugin render;
    render.headless = true;
    app.add_plugin(render);
    app.world().spawn(engine::Camera{}, engine::Transform{});
    for (int i = 0; i < 5; ++i) app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK(BM_ExampleSceneFrame)->Arg(0)->Arg(1000)->Arg(2500)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
