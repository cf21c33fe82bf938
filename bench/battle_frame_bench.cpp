// "Battle frame": one whole frame of a match drawn headless at 1280 x 720 on the Vulkan device the
// environment picks (the software one under scripts/measure_battle_frame), with everything on, then
// with each of shadows, multisampling and bloom turned off to show what it costs, and with the
// shadow map at 1024 texels in place of the renderer's 2048. `with_characters` adds four idle heroes:
// their poses change every frame, so the cascades they cast into are drawn every frame.
#include "battle_scene.hpp"

#include "battle_assets_embedded.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/renderer.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmorin::battle_testing;

enum class Without { Nothing, Shadows, Msaa, Bloom, SmallShadowMap, NothingWithCharacters, ShadowsWithCharacters };

void battle_frame(benchmark::State& state, Without without) {
    std::unique_ptr<engine::App> app = battle_scene(0, battle_assets_embedded_table(), false);
    engine::World& w = app->world();
    for (int i = 0; i < 5; ++i) app->update();  // pipelines, uploads and the board's spawns
    if (without == Without::NothingWithCharacters || without == Without::ShadowsWithCharacters) {
        const model::HeroClass classes[] = {model::HeroClass::Warrior, model::HeroClass::Bowman,
                                            model::HeroClass::Warrior, model::HeroClass::Bowman};
        for (std::uint64_t k = 0; k < 4; ++k) {
            model::Hero hero;
            hero.class_ = classes[k];
            w.write_message(velmorin::network::NetworkServerResponseEvent{model::NetworkServerResponse{
                model::NetworkServerResponse::SpawnCharacter{hero, "c" + std::to_string(k), {4 + 2 * k, 5 + k}, 100, k, {}}}});
            app->update();
        }
        for (int i = 0; i < 30; ++i) app->update();  // models in, idling
    }
    if (without == Without::SmallShadowMap) w.resource_mut<engine::DirectionalLightShadowMap>()->size = 1024;
    for (engine::Entity e : w.entities()) {
        if (without == Without::Shadows || without == Without::ShadowsWithCharacters)
            if (auto light = w.get_mut<engine::DirectionalLight>(e)) light->shadows_enabled = false;
        if (!w.has<engine::Camera3d>(e)) continue;
        if (without == Without::Msaa) w.get_mut<engine::Msaa>(e)->samples = 1;
        if (without == Without::Bloom) w.remove<engine::Bloom>(e);
    }
    for (int i = 0; i < 3; ++i) app->update();  // the pipelines of the changed setting
    double passes = 0, kept = 0, copies = 0;
    for (auto _ : state) {
        app->update();
        if (const auto& renderer = w.resource<engine::RenderContext>().renderer) {
            passes += renderer->stats().shadow_passes;
            kept += renderer->stats().shadow_passes_kept;
            copies += renderer->stats().shadow_copies;
        }
    }
    // Per frame: cascades drawn, kept from the frame before, and restored from the still casters' copy.
    state.counters["shadow_passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
    state.counters["kept"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
    state.counters["copies"] = benchmark::Counter(copies, benchmark::Counter::kAvgIterations);
}

// The frames are drawn on the device's threads: wall time is the figure.
#define BATTLE_FRAME(name, without) \
    BENCHMARK_CAPTURE(battle_frame, name, without)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0)
BATTLE_FRAME(everything, Without::Nothing);
BATTLE_FRAME(no_shadows, Without::Shadows);
BATTLE_FRAME(no_msaa, Without::Msaa);
BATTLE_FRAME(no_bloom, Without::Bloom);
BATTLE_FRAME(shadow_map_1024, Without::SmallShadowMap);
BATTLE_FRAME(with_characters, Without::NothingWithCharacters);
BATTLE_FRAME(with_characters_no_shadows, Without::ShadowsWithCharacters);

}  // namespace

BENCHMARK_MAIN();
