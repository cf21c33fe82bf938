// What a frame of the home screen's backdrop costs on the software device: the 3D stage (floor, decorations,
// the cast) and the 2D background over it, drawn headless at 1280 x 720 with the program's own models, one
// whole app frame per iteration and waited for. CPU time counts every thread of the process, the device's
// own rasteriser threads included: on a machine shared with other work that is steadier than the wall time.
//
//     VK_ICD_FILENAMES=/usr/share/vulkan/icd.d/lvp_icd.x86_64.json build/default/bench/menu_home_bench
//
// The cases leave parts out (the background, the floor, the decorations, the rings and orbs, the heroes) to
// show what each costs; `home_frame_passes` submits each pass alone and waits for it, its counters the CPU
// milliseconds of each pass.
#include "game_state/common/assets_resource.hpp"
#include "menu_background/background.hpp"
#include "menu_background/plugin.hpp"
#include "menu_scene/components.hpp"
#include "menu_scene/plugin.hpp"
#include "menu_scene/stage.hpp"
#include "frame_picture.hpp"
#include "stage_assets.hpp"

#include "engine/defaults/default_plugins.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "game_assets_embedded.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace velmorin::menu_scene {
namespace {

using testing::load_stage_assets;

enum Leave : unsigned { Nothing = 0, Background = 1, Floor = 2, Decorations = 4, Scene = 8, Glow = 16, Heroes = 32 };

// Home entered and settled (the cast grown in), at 60 frames a second of game time.
std::unique_ptr<engine::App> home(unsigned leave_out) {
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto app = std::make_unique<engine::App>();
    engine::DefaultPlugins defaults;
    defaults.primary_window = std::nullopt;  // headless, 1280 x 720
    defaults.embedded = engine::EmbeddedSource{{game_assets_embedded_table()}};
    app->add_plugin(defaults);
    app->insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::microseconds(16667)));
    app->init_state(GameState::Loading);
    if (!(leave_out & Background)) app->add_plugin(menu_background::MenuBackgroundPlugin{});
    app->add_plugin(MenuScenePlugin{});
    engine::World& w = app->world();
    app->insert_resource(load_stage_assets(w.resource<engine::AssetServer>()));
    w.resource<engine::AssetServer>().wait_for_all(w);
    app->update();
    menu_scene_rng().seed(20240611);
    w.resource_mut<engine::NextState<GameState>>()->set(GameState::Home);
    w.spawn(engine::camera_2d());
    for (int i = 0; i < 120; ++i) app->update();
    for (engine::Entity e : w.entities()) {
        const bool is_scene = w.has<game_state::MenuScene>(e) && !w.has<engine::Camera>(e);
        const bool is_floor = is_scene && w.has<engine::Mesh3d>(e) && !w.has<CastMember>(e);
        const bool is_decoration = is_scene && w.has<engine::SceneRoot>(e) && !w.has<MenuHero>(e);
        const bool is_glow = w.has<CastMember>(e) && w.has<engine::Mesh3d>(e);
        if (((leave_out & Floor) && is_floor) || ((leave_out & Decorations) && is_decoration) ||
            ((leave_out & Scene) && is_scene) || ((leave_out & Glow) && is_glow) ||
            ((leave_out & Heroes) && w.has<MenuHero>(e)))
            w.insert(e, engine::Visibility::Hidden);
    }
    app->update();
    return app;
}

// `timed_passes`: each pass submitted alone and waited for, its CPU milliseconds a counter.
void run(benchmark::State& state, unsigned leave_out, bool timed_passes = false) {
    auto app = home(leave_out);
    engine::log::init_from_env();  // VELMORIN_LOG=info: the scene pass by batch while passes are timed
    auto& context = app->world().resource<engine::RenderContext>();
    context.renderer->wait_idle();
    velmorin::bench::keep_picture(*context.renderer, "home_" + std::to_string(leave_out));
    context.renderer->time_passes(timed_passes);
    velmorin::bench::PassTimes pass_ms;
    for (auto _ : state) {
        app->update();
        context.renderer->wait_idle();
        pass_ms.add(context.renderer->stats());
    }
    context.renderer->time_passes(false);
    const engine::RenderStats& stats = context.renderer->stats();
    state.counters["draw_calls"] = stats.draw_calls;
    state.counters["ui_draw_calls"] = stats.ui_draw_calls;
    if (timed_passes) pass_ms.report(state);
}

void home_frame(benchmark::State& state) { run(state, Nothing); }
void home_frame_passes(benchmark::State& state) { run(state, Nothing, true); }
void home_frame_without_background(benchmark::State& state) { run(state, Background); }
void home_frame_without_floor(benchmark::State& state) { run(state, Floor); }
void home_frame_without_decorations(benchmark::State& state) { run(state, Decorations); }
void home_frame_background_only(benchmark::State& state) { run(state, Scene); }
void home_frame_without_rings_and_orbs(benchmark::State& state) { run(state, Glow); }
void home_frame_without_heroes(benchmark::State& state) { run(state, Heroes); }

}  // namespace
}  // namespace velmorin::menu_scene

using namespace velmorin::menu_scene;
BENCHMARK(home_frame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_passes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_without_background)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_without_floor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_without_decorations)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_without_rings_and_orbs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_without_heroes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(home_frame_background_only)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();
