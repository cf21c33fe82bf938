// "Battle frame": one whole frame of a match drawn headless at 1280 x 720 on the Vulkan device the
// environment picks (the software one under scripts/measure_battle_frame), with everything on, then
// with each of shadows, multisampling and bloom turned off to show what it costs, and with the
// shadow map at 1024 texels in place of the renderer's 2048. `with_characters` adds four idle heroes:
// their poses change every frame, so the cascades they cast into are drawn every frame. `match` is a
// match's busiest board: ten heroes, five a side, and a fireball in flight; `match_passes` draws the same
// frame with each pass submitted alone and waited for, its counters the CPU milliseconds of each pass;
// `match_without_*` draws it, untimed by pass, with one part left out.
//
// Frames are waited for one by one; the time is the process's CPU time (every thread, the device's
// rasteriser threads included), steadier than the wall time on a shared machine.
#include "battle_scene.hpp"

#include "battle_assets_embedded.hpp"
#include "frame_picture.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "game_state/playing/3d/background_fog.hpp"
#include "game_state/playing/3d/background_skybox.hpp"
#include "game_state/playing/3d/board_terrain.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmorin::battle_testing;
using model::NetworkServerResponse;

enum class Without { Nothing, Shadows, Msaa, Bloom, SmallShadowMap, NothingWithCharacters, ShadowsWithCharacters };

void spawn(engine::App& app, model::HeroClass hero_class, std::uint64_t k, model::BoardPosition cell) {
    model::Hero hero;
    hero.class_ = hero_class;
    app.world().write_message(velmorin::network::NetworkServerResponseEvent{NetworkServerResponse{
        NetworkServerResponse::SpawnCharacter{hero, "c" + std::to_string(k), cell, 100, k % 5, {}}}});
    app.update();
}

// Ten heroes of seven classes, five a side, and a fireball cast across the board.
std::vector<engine::Entity> set_up_match(engine::App& app) {
    using model::HeroClass;
    const HeroClass classes[] = {HeroClass::Warrior, HeroClass::Bowman,  HeroClass::Wizard, HeroClass::Thief,
                                 HeroClass::Druid,   HeroClass::Warrior, HeroClass::Troll,  HeroClass::Bowman,
                                 HeroClass::Dwarf,   HeroClass::Wizard};
    for (std::uint64_t k = 0; k < 10; ++k) {
        if (k == 5) {
            app.world().write_message(velmorin::network::NetworkServerResponseEvent{
                NetworkServerResponse{NetworkServerResponse::EndTurn{"them", 0, {}}}});
            app.update();
        }
        const bool ours = k < 5;
        spawn(app, classes[k], k, {3 + 2 * (k % 5), ours ? 3u : 12u});
    }
    for (int i = 0; i < 30; ++i) app.update();  // models in, idling
    NetworkServerResponse::Ability cast;
    cast.caster_id = "c7";
    cast.ability = model::AbilityId::Fireball;
    cast.target = {5, 3};
    app.world().write_message(velmorin::network::NetworkServerResponseEvent{NetworkServerResponse{cast}});
    app.update();
    std::vector<engine::Entity> spells;
    for (engine::Entity e : app.world().entities())
        if (app.world().has<AbilitySpellComponent>(e)) spells.push_back(e);
    return spells;
}

// Frame `n` of the spell's flight: its clock between leaving the caster and the impact, never reaching it.
void hold_in_flight(engine::World& w, const std::vector<engine::Entity>& spells, std::uint64_t n) {
    for (engine::Entity spell : spells)
        if (auto clock = w.get_mut<AbilitySpellComponent>(spell))
            clock->elapsed = clock->travel_start + (clock->impact - clock->travel_start) * (0.2f + 0.6f * float(n % 30) / 30.0f);
}

void count_shadows(const engine::Renderer* renderer, double& passes, double& kept, double& copies) {
    if (!renderer) return;
    passes += renderer->stats().shadow_passes;
    kept += renderer->stats().shadow_passes_kept;
    copies += renderer->stats().shadow_copies;
}

void report_shadows(benchmark::State& state, double passes, double kept, double copies) {
    // Per frame: cascades drawn, kept from the frame before, and restored from the still casters' copy.
    state.counters["shadow_passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
    state.counters["kept"] = benchmark::Counter(kept, benchmark::Counter::kAvgIterations);
    state.counters["copies"] = benchmark::Counter(copies, benchmark::Counter::kAvgIterations);
}

void battle_frame(benchmark::State& state, Without without) {
    std::unique_ptr<engine::App> app = battle_scene(0, battle_assets_embedded_table(), false);
    engine::World& w = app->world();
    for (int i = 0; i < 5; ++i) app->update();  // pipelines, uploads and the board's spawns
    if (without == Without::NothingWithCharacters || without == Without::ShadowsWithCharacters) {
        const model::HeroClass classes[] = {model::HeroClass::Warrior, model::HeroClass::Bowman,
                                            model::HeroClass::Warrior, model::HeroClass::Bowman};
        for (std::uint64_t k = 0; k < 4; ++k) spawn(*app, classes[k], k, {4 + 2 * k, 5 + k});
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
    const auto& renderer = w.resource<engine::RenderContext>().renderer;
    if (renderer) velmorin::bench::keep_picture(*renderer, "battle_" + std::to_string(int(without)));
    double passes = 0, kept = 0, copies = 0;
    for (auto _ : state) {
        app->update();
        if (renderer) renderer->wait_idle();
        count_shadows(renderer.get(), passes, kept, copies);
    }
    report_shadows(state, passes, kept, copies);
}

// What `match_passes_without_*` and `match_without_*` leave out, to show what it costs: Blocks, the
// blocks' own meshes (their tops under the terrain, their sides hidden by neighbours and dressing); Board,
// each cell whole (block, dressing, tile and obstacle); Msaa, the camera's samples down to one.
enum class Hide { Nothing, Fog, Terrain, Sky, Blocks, Board, Msaa };

// A cell's block is its tile's parent; beside the tile, the dressing faces and the obstacle, its children
// are the block model's meshes.
void hide_board(engine::World& w, bool whole_cells) {
    std::vector<engine::Entity> blocks;
    for (engine::Entity e : w.entities())
        if (w.has<CellColorState>(e))
            if (const auto* parent = w.get<engine::Parent>(e)) blocks.push_back(parent->get());
    for (engine::Entity block : blocks) {
        if (whole_cells) {
            w.insert(block, engine::Visibility::Hidden);
            continue;
        }
        if (const auto* children = w.get<engine::Children>(block))
            for (engine::Entity child : std::vector<engine::Entity>(children->entities))
                if (!w.has<engine::Pickable>(child) && !w.has<OccultingCell>(child)) w.insert(child, engine::Visibility::Hidden);
    }
}

template <typename Material>
void hide_drawn_with(engine::World& w) {
    for (engine::Entity e : w.entities())
        if (w.has<engine::MeshMaterial3d<Material>>(e)) w.insert(e, engine::Visibility::Hidden);
}

void match_frame(benchmark::State& state, bool timed_passes, Hide hide = Hide::Nothing) {
    engine::log::init_from_env();  // VELMORIN_LOG=info: the scene pass by batch while passes are timed
    std::unique_ptr<engine::App> app = battle_scene(0, battle_assets_embedded_table(), false);
    engine::World& w = app->world();
    for (int i = 0; i < 5; ++i) app->update();
    const std::vector<engine::Entity> spells = set_up_match(*app);
    if (hide == Hide::Fog) hide_drawn_with<BackgroundFogMaterial>(w);
    if (hide == Hide::Terrain) hide_drawn_with<BoardTerrainMaterial>(w);
    if (hide == Hide::Sky) hide_drawn_with<StarsMaterial>(w);
    if (hide == Hide::Blocks || hide == Hide::Board) hide_board(w, hide == Hide::Board);
    if (hide == Hide::Msaa)
        for (engine::Entity e : w.entities())
            if (auto msaa = w.get_mut<engine::Msaa>(e)) msaa->samples = 1;
    for (int i = 0; i < 5; ++i) {
        hold_in_flight(w, spells, std::uint64_t(i));
        app->update();  // the spell's pipelines
    }
    const auto& renderer = w.resource<engine::RenderContext>().renderer;
    if (renderer) {
        renderer->wait_idle();
        velmorin::bench::keep_picture(*renderer, "match_" + std::to_string(int(hide)));
        renderer->time_passes(timed_passes);
    }
    velmorin::bench::PassTimes pass_ms;
    double passes = 0, kept = 0, copies = 0;
    std::uint64_t n = 5;
    for (auto _ : state) {
        hold_in_flight(w, spells, n++);
        app->update();
        if (!renderer) continue;
        renderer->wait_idle();
        count_shadows(renderer.get(), passes, kept, copies);
        pass_ms.add(renderer->stats());
    }
    if (renderer) renderer->time_passes(false);
    state.counters["spells"] = double(spells.size());
    report_shadows(state, passes, kept, copies);
    if (timed_passes) pass_ms.report(state);
}

#define BATTLE_FRAME(name, without)                                                                      \
    BENCHMARK_CAPTURE(battle_frame, name, without)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime() \
        ->UseRealTime()->MinTime(4.0)
BATTLE_FRAME(everything, Without::Nothing);
BATTLE_FRAME(no_shadows, Without::Shadows);
BATTLE_FRAME(no_msaa, Without::Msaa);
BATTLE_FRAME(no_bloom, Without::Bloom);
BATTLE_FRAME(shadow_map_1024, Without::SmallShadowMap);
BATTLE_FRAME(with_characters, Without::NothingWithCharacters);
BATTLE_FRAME(with_characters_no_shadows, Without::ShadowsWithCharacters);
BENCHMARK_CAPTURE(match_frame, match, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()
    ->MinTime(4.0);
#define MATCH_PASSES(name, hide)                                                                          \
    BENCHMARK_CAPTURE(match_frame, name, true, hide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime() \
        ->UseRealTime()->MinTime(4.0)
MATCH_PASSES(match_passes, Hide::Nothing);
MATCH_PASSES(match_passes_without_fog, Hide::Fog);
MATCH_PASSES(match_passes_without_terrain, Hide::Terrain);
MATCH_PASSES(match_passes_without_sky, Hide::Sky);
#define MATCH_WITHOUT(name, hide)                                                                          \
    BENCHMARK_CAPTURE(match_frame, name, false, hide)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime() \
        ->UseRealTime()->MinTime(4.0)
MATCH_WITHOUT(match_without_fog, Hide::Fog);
MATCH_WITHOUT(match_without_terrain, Hide::Terrain);
MATCH_WITHOUT(match_without_sky, Hide::Sky);
MATCH_WITHOUT(match_without_blocks, Hide::Blocks);
MATCH_WITHOUT(match_without_board, Hide::Board);
MATCH_WITHOUT(match_without_msaa, Hide::Msaa);

}  // namespace

BENCHMARK_MAIN();
