// "Battle CPU": the battle world's whole schedule, headless, on a full board
// with ten characters playing their clips.
#include "battle_testing.hpp"

#include "engine/animation/player.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_animation.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/spell_fx/spawn.hpp"

#include "engine/render/camera.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/style.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmorin::battle_testing;
using model::NetworkServerResponse;

// Times frames of a headless battle under different loads: nothing happening, pointer and state
// changes, spells in flight, and all of these with the interface built, then the spell particles
// alone through the renderer. full_battle makes the world by spawning two players and feeding it
// server messages frame by frame. The busier cases write their inputs into that world inside the
// timed loop, then run a frame. Each case builds its own world, so nothing carries over, and does
// so ahead of the loop because the library times just the loop. A frame counter drives the inputs,
// so a run repeats the same sequence.
model::Player player(std::string id, std::uint64_t order) {
    model::Player out;
    out.id = std::move(id);
    out.order = order;
    return out;
}

// `with_interface`: the battle's interface too (cards, hero lists, panels, timer), as in a match.
std::unique_ptr<BattleApp> full_battle(bool with_interface = false) {
    auto battle = std::make_unique<BattleApp>();
    engine::World& w = battle->world();
    if (with_interface) {
        // The icons and settings go into the world ahead of the plugin that builds the interface;
        // without `with_interface` none of the three is added.
        common::init_ability_icons(w);
        w.init_resource<common::SettingsResource>();
        battle->app.add_plugin(velmorin::game_state::playing::ui::PlayingUiPlugin{});
    }
    w.spawn(common::PlayerComponent{player("me", 0)}, common::Gold{600});
    w.spawn(common::PlayerComponent{player("them", 1)}, common::Gold{600}, common::Enemy{});
    auto& clips = w.resource_mut<engine::Assets<engine::AnimationClip>>().bypass_change_detection();
    common::AssetsResource& assets = w.resource_mut<common::AssetsResource>().bypass_change_detection();
    // No asset files are loaded here, so each of the warrior's six clip slots gets its own clip
    // added by hand.
    for (auto* slot : {&assets.warrior_assets.animation0_clip, &assets.warrior_assets.animation1_clip,
                       &assets.warrior_assets.animation2_clip, &assets.warrior_assets.animation3_clip,
                       &assets.warrior_assets.animation4_clip, &assets.warrior_assets.animation5_clip})
        *slot = clips.add(engine::AnimationClip{{}, 1.0f});
    battle->send(NetworkServerResponse{board_of(16, 16, {{4, 4}, {11, 11}, {7, 8}})});
    battle->frame();
    for (std::uint64_t n = 0; n < 10; ++n) {
        // c0 to c4 arrive before the turn passes to "them", c5 to c9 after it. The spawn message
        // names neither player, so the turn is what differs between the two halves, and its frame
        // has to run before c5 is sent.
        if (n == 5) {
            battle->send(NetworkServerResponse{NetworkServerResponse::EndTurn{"them", 0, {}}});
            battle->frame();
        }
        model::Hero hero;
        // Cells stay within the first three rows and never repeat, because the column is `n`
        // itself: c4 stands at {4, 1}, c7 at {7, 1}. The ids matter later, as cast_heavy_spells
        // names its caster by one.
        battle->send(NetworkServerResponse{
            NetworkServerResponse::SpawnCharacter{hero, "c" + std::to_string(n), {n, n % 3}, 0, 0, {}}});
        battle->frame();
    }
    // The animation player sits on a child entity, not on the character itself. The list of
    // characters is gathered before the loop starts, so spawning inside it does not disturb the
    // walk.
    for (engine::Entity character : battle->with<CharacterComponent>()) {
        const engine::Entity model_player = w.spawn(engine::AnimationPlayer{});
        w.add_child(character, model_player);
    }
    // Lets the effects of the spawns and new children play out here, so that they are not charged
    // to the first timed frames.
    for (int i = 0; i < 10; ++i) battle->frame();
    return battle;
}

// Nothing changes: the idle cost.
void BM_BattleIdleFrame(benchmark::State& state) {
    auto battle = full_battle();
    state.counters["characters"] = double(battle->with<CharacterComponent>().size());
    state.counters["tiles"] = double(battle->with<CellColorState>().size());
    for (auto _ : state) battle->frame();
}
BENCHMARK(BM_BattleIdleFrame)->Unit(benchmark::kMicrosecond);

// The pointer leaves one tile for the next and a character changes state: the busy part of frame `n`.
struct BusyInputs {
    std::vector<engine::Entity> characters;
    // One entry for each cell of the 16 x 16 board, in row order: index 37 is tile_at(5, 2), as 37
    // % 16 = 5 and 37 / 16 = 2.
    std::vector<engine::Entity> tiles;

    explicit BusyInputs(BattleApp& battle) : characters(battle.with<CharacterComponent>()) {
        for (std::uint64_t k = 0; k < 256; ++k) tiles.push_back(battle.tile_at(k % 16, k / 16));
    }
    void write(engine::World& w, std::uint64_t n) const {
        // The tile entered in frame `n` is the one left in frame `n` + 1, so the pointer walks the
        // board in order and wraps: at n = 255 it leaves tile 255 and enters tile 0.
        w.write_message(BoardEvent{BoardEventKind::PointerLeft, tiles[n % 256]});
        w.write_message(BoardEvent{BoardEventKind::PointerEntered, tiles[(n + 1) % 256]});
        // The list's size is a divisor here, so a battle without characters cannot be used with
        // this.
        w.get_mut<CharacterState>(characters[(n + 1) % characters.size()])->value =
            (n + 1) % 2 ? CharacterState::Attacking : CharacterState::Ready;
    }
};

// The three heaviest spells cast at once (83 particles posed every frame).
std::vector<engine::Entity> cast_heavy_spells(BattleApp& battle) {
    for (model::AbilityId ability : {model::AbilityId::Fireball, model::AbilityId::DigATunnel,
                                     model::AbilityId::Tsunami}) {
        NetworkServerResponse::Ability cast;
        // Has to be the id of a character that full_battle spawned; c3 is the fourth of them.
        cast.caster_id = "c3";
        cast.ability = ability;
        cast.target = {9, 12};
        battle.send(NetworkServerResponse{cast});
    }
    // All three casts are sent before this single frame, and the entities can be listed just after
    // it has run.
    battle.frame();
    return battle.with<AbilitySpellComponent>();
}

// Their clocks cycled through their whole lives, never reaching their ends.
void advance_spells(engine::World& w, const std::vector<engine::Entity>& spells, std::uint64_t n) {
    for (engine::Entity spell : spells) {
        auto clock = w.get_mut<AbilitySpellComponent>(spell);
        // The fraction climbs from 0 by steps of 0.95 / 60 and starts again every 60 frames: n =
        // 30 gives 0.475 of `end`, n = 59 about 0.934, n = 60 gives 0. The component is used
        // unchecked, so the listed spells must still exist, which is why the clock is held short
        // of its end.
        clock->elapsed = clock->end * 0.95f * float(n % 60) / 60.0f;
    }
}

// Every frame the pointer crosses a tile and a character changes state.
void BM_BattleBusyFrame(benchmark::State& state) {
    auto battle = full_battle();
    const BusyInputs inputs(*battle);
    std::uint64_t n = 0;
    for (auto _ : state) {
        // Written before the frame, so that this frame is the one that pays for handling them.
        inputs.write(battle->world(), n++);
        battle->frame();
    }
}
BENCHMARK(BM_BattleBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_BattleSpellFrame(benchmark::State& state) {
    auto battle = full_battle();
    // Listed once and reused in every iteration, which works because advance_spells keeps the
    // spells from finishing.
    const std::vector<engine::Entity> spells = cast_heavy_spells(*battle);
    state.counters["particles"] = double(battle->with<SpellParticle>().size());
    std::uint64_t n = 0;
    for (auto _ : state) {
        advance_spells(battle->world(), spells, n++);
        battle->frame();
    }
}
BENCHMARK(BM_BattleSpellFrame)->Unit(benchmark::kMicrosecond);

// Everything of a match at once: the interface built for both players and their ten heroes, the
// pointer crossing a tile, a character changing state and the three spells in flight every frame.
void BM_BattleWholeFrame(benchmark::State& state) {
    auto battle = full_battle(true);
    const std::vector<engine::Entity> spells = cast_heavy_spells(*battle);
    const BusyInputs inputs(*battle);
    state.counters["nodes"] = double(battle->with<engine::Node>().size());
    state.counters["particles"] = double(battle->with<SpellParticle>().size());
    std::uint64_t n = 0;
    for (auto _ : state) {
        advance_spells(battle->world(), spells, n);
        // Only this second use raises `n`, so the clocks and the pointer are given the same frame
        // number.
        inputs.write(battle->world(), n++);
        battle->frame();
    }
}
BENCHMARK(BM_BattleWholeFrame)->Unit(benchmark::kMicrosecond);

// The same three spells drawn on the device at 1280 x 720 with the battle camera's
// settings: the whole frame, the particles' share of it is the difference with 0 spells.
void BM_SpellDeviceFrame(benchmark::State& state) {
    engine::App app;
    app.add_plugin(engine::MinimalPlugins{});
    // Each update advances game time by a fixed 16 ms, however long the drawing really takes.
    app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    engine::RenderPlugin render;
    render.headless = true;
    render.width = 1280;
    render.height = 720;
    app.add_plugin(render);
    engine::World& w = app.world();
    // Has to exist before the first update, as the startup system below asks for it.
    w.init_resource<SpellMeshesResource>();
    // The one game system added here; there is no battle schedule, and advance_spells moves the
    // clocks.
    app.add_systems(engine::Update, engine::system<render_ability_spell_particles>());
    std::vector<engine::Entity> spells;
    if (state.range(0) > 0) {
        // Runs inside the first update, not here, and fills `spells` through the reference, so the
        // list is still empty until then.
        app.add_systems(engine::Startup, [&spells](engine::Commands commands,
                                                   engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                                   engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                                                   engine::ResMut<SpellMeshesResource> shapes) {
            float row = 0.0f;
            for (model::AbilityId ability : {model::AbilityId::Fireball, model::AbilityId::DigATunnel,
                                             model::AbilityId::Tsunami}) {
                AbilityActionComponent action;
                action.ability = static_cast<std::uint8_t>(ability);
                // Each spell flies in its own lane, 4 further along z than the last: the first
                // goes from (2, 0, 0) to (10, 0, 3), the third from (2, 0, 8) to (10, 0, 11).
                spells.push_back(spawn_spell_entity(commands, std::move(action),
                                                    spell_clock(ability, {2, 0, row}, {10, 0, row + 3}), *meshes,
                                                    *materials, *shapes));
                row += 4.0f;
            }
        });
    }
    const glm::vec3 centre(7, 0, 6);
    w.spawn(engine::Camera{.projection = engine::OrthographicProjection{.scaling_mode = engine::ScalingMode::auto_min(24, 18.666666f)}},
            engine::Camera3d{}, engine::Tonemapping::Filmic, engine::Bloom{}, engine::Msaa{4},
            engine::Transform::from_translation(centre + glm::vec3(0, 14, 12)).looking_at(centre));
    // Spawns the spells and takes the cost of the first frame outside the timing.
    app.update();
    std::uint64_t n = 0;
    for (auto _ : state) {
        advance_spells(w, spells, n++);
        app.update();
    }
    // A fixed number, not a count of the world's particles as in the battle cases, so it must be
    // changed by hand if the three spells change.
    state.counters["particles"] = double(spells.empty() ? 0 : 83);
}
// The argument is only tested for being above 0, so 3 stands for the whole set and 1 would cast
// the same three. Wall time is used because work done outside the main thread would be missing
// from its CPU time.
BENCHMARK(BM_SpellDeviceFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
