// The stage in a headless app: building, cast changes, leaving, the freeze
// while typing, removal outside the menus, and each hero's animation.
#include "menu_scene/plugin.hpp"
#include "menu_scene/stage.hpp"
#include "menu_scene/systems.hpp"

#include "engine/time/time.hpp"
#include "game_state/loading/warmup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace velmorin::menu_scene {
namespace {

using engine::Entity;
using engine::World;
using game_state::MenuScene;
using game_state::common::AssetsResource;

// Runs the menu stage in a headless app whose clock moves 0.1 s a frame, which frame_seconds has
// to match, and checks entities, timers and materials after counted frames. SceneApp::go() sets
// the next state and runs one frame, and that frame already counts towards delays and timers. Cast
// changes are followed through Leaving, SpawnDelay and GrowIn. The animation tests swap a hero's
// clips with animate() and follow hero_state from 0 (waiting) through 1 (spawn clip) and 2 (idle)
// to 3 (walking off).
constexpr float frame_seconds = 0.1f;

// Every class record names its own scene and clips, so a cast can be told apart.
AssetsResource numbered_assets() {
    // The index ranges are 100 apart, so an index shows both the class and the kind: class 2 gets
    // scene 102 and clips 302, 402 and 502.
    AssetsResource assets;
    for (std::uint32_t c = 0; c < model::hero_class_count; ++c) {
        auto& record = game_state::common::class_assets_mut(assets, model::HeroClass(c));
        record.scene = engine::Handle<engine::Scene>{100 + c, 0};
        record.animation1_clip = engine::Handle<engine::AnimationClip>{300 + c, 0};
        record.animation4_clip = engine::Handle<engine::AnimationClip>{400 + c, 0};
        record.animation5_clip = engine::Handle<engine::AnimationClip>{500 + c, 0};
    }
    return assets;
}

struct SceneApp {
    engine::App app;
    SceneApp() {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::milliseconds(100)));
        app.add_plugin(engine::AnimationPlugin{});
        // No render plugin is added here, so the mesh and material stores the stage fills are set
        // up by hand.
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.insert_resource(numbered_assets());
        app.init_state(GameState::Loading);
        app.add_plugin(MenuScenePlugin{});
        app.update();
    }
    World& world() { return app.world(); }
    void go(GameState state) {
        world().resource_mut<engine::NextState<GameState>>()->set(state);
        app.update();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app.update();
    }
    // Collects the entities that hold all the given components. The result is a snapshot: later
    // frames may despawn entities in it.
    template <class... T>
    std::vector<Entity> all() {
        std::vector<Entity> out;
        for (Entity e : world().entities())
            if ((world().has<T>(e) && ...)) out.push_back(e);
        return out;
    }
    template <class T>
    std::size_t count() { return all<T>().size(); }
    // Splits the heroes by whether they carry Leaving: true gives those walking off, false those
    // arriving or standing.
    std::vector<Entity> heroes(bool leaving) {
        std::vector<Entity> out;
        for (Entity e : all<MenuHero>())
            if ((world().get<Leaving>(e) != nullptr) == leaving) out.push_back(e);
        return out;
    }
};

TEST(MenuSceneStage, FirstEntryBuildsTheStageAndACastWithoutDelay) {
    SceneApp s;
    s.go(GameState::Home);
    World& w = s.world();

    const auto cameras = s.all<MenuCamera>();
    ASSERT_EQ(cameras.size(), 1u);
    const engine::Camera& camera = *w.get<engine::Camera>(cameras[0]);
    // The stage is drawn before the screens' own cameras, whose interface goes over it.
    EXPECT_EQ(camera.order, -1);
    EXPECT_EQ(camera.clear_color.kind, engine::ClearColorConfig::Kind::Custom);
    EXPECT_EQ(camera.clear_color.color, stage_for(GameState::Home).background_color);
    // 40 degrees in radians.
    EXPECT_FLOAT_EQ(std::get<engine::PerspectiveProjection>(camera.projection).fov, 0.6981317f);
    EXPECT_EQ(w.get<engine::DistanceFog>(cameras[0])->start, 9.0f);
    EXPECT_EQ(w.get<engine::DistanceFog>(cameras[0])->end, 30.0f);
    EXPECT_EQ(w.get<engine::AmbientLight>(cameras[0])->brightness, 70.0f);
    EXPECT_FLOAT_EQ(w.get<MenuCamera>(cameras[0])->half_width, 6.0f);
    EXPECT_EQ(s.count<engine::DirectionalLight>(), 1u);
    EXPECT_EQ(s.count<engine::PointLight>(), 1u);
    EXPECT_EQ(s.count<engine::SceneRoot>(), 40u + 4u);  // decorations and heroes
    // Camera, two lights, floor, 40 decorations, four heroes with a ring and five orbs each.
    EXPECT_EQ(s.count<MenuScene>(), 1u + 2u + 1u + 40u + 4u * 7u);
    // Four heroes, each with a ring and five orbs. The other 44 stage entities are not cast
    // members and outlive a cast change.
    EXPECT_EQ(s.count<CastMember>(), 28u);

    std::set<std::uint32_t> scenes;
    for (Entity hero : s.all<MenuHero>()) {
        // Heroes stay hidden until the spawn clip has posed them.
        EXPECT_EQ(*w.get<engine::Visibility>(hero), engine::Visibility::Hidden);
        // The delay of a first cast is used up in the frame of its entry.
        EXPECT_EQ(w.get<SpawnDelay>(hero), nullptr);
        const std::uint32_t scene = w.get<engine::SceneRoot>(hero)->handle.index;
        scenes.insert(scene);
        const MenuHero& clips = *w.get<MenuHero>(hero);
        // Scene 102 must come with clip 402 here, the record's animation4_clip. The idle clip is
        // then 502 and the walk clip 302, so a mix-up of clips or classes shows.
        EXPECT_EQ(clips.spawn_clip.index, scene + 300);
        EXPECT_EQ(clips.idle_clip.index, scene + 400);
        EXPECT_EQ(clips.walk_clip.index, scene + 200);
        EXPECT_FLOAT_EQ(w.get<engine::Transform>(hero)->scale.x, 2.2f);
    }
    // Four different scenes mean that no class appears twice in a cast.
    EXPECT_EQ(scenes.size(), 4u);
    // A first cast starts growing in its entry frame; a delayed one would still have negative
    // progress.
    for (Entity member : s.all<GrowIn>()) EXPECT_GT(w.get<GrowIn>(member)->progress, 0.0f);
    ASSERT_NE(w.get_resource<MenuAssets>(), nullptr);
    EXPECT_EQ(w.resource<MenuStage>(), stage_for(GameState::Home));
}

// An opaque material is drawn by a pipeline made for its switches, or else, once loading is over, by a
// general one whose shader the software device compiles at that first draw: the warm-up draws every kind
// of standard material the stage uses, so the first Home frame compiles none.
TEST(MenuSceneStage, TheWarmUpDrawsEveryKindOfMaterialTheStageUses) {
    SceneApp s;
    s.go(GameState::Home);
    const auto& store = s.world().resource<engine::Assets<engine::StandardMaterial>>();
    const std::vector<engine::StandardMaterial> warmed = game_state::loading::warmup_standard_materials();
    // Counts the materials looked at, so the test can't pass by finding none.
    std::size_t checked = 0;
    for (Entity e : s.all<engine::MeshMaterial3d<engine::StandardMaterial>>()) {
        const engine::StandardMaterial* m = store.get(s.world().get<engine::MeshMaterial3d<>>(e)->handle);
        ASSERT_NE(m, nullptr);
        ++checked;
        // Two materials are of one kind when these switches agree. Colours don't count, and of the
        // normal map only its presence does.
        const bool found = std::any_of(warmed.begin(), warmed.end(), [&](const engine::StandardMaterial& w) {
            // Double-sided and not culling back faces are treated as the same thing, so a material
            // with either switch matches one with the other.
            return w.alpha_mode == m->alpha_mode && w.unlit == m->unlit && w.fog_enabled == m->fog_enabled &&
                   (w.double_sided || !w.cull_back_faces) == (m->double_sided || !m->cull_back_faces) &&
                   w.normal_map_texture.is_valid() == m->normal_map_texture.is_valid();
        });
        EXPECT_TRUE(found) << "unlit " << m->unlit << ", alpha mode " << int(m->alpha_mode);
    }
    EXPECT_GT(checked, 0u);
}

TEST(MenuSceneStage, ChangingScreensSendsTheCastOffAndDelaysTheNextOne) {
    SceneApp s;
    s.go(GameState::Home);
    // Two more seconds, well past the 0.8 s of growing.
    s.frames(20);  // the first cast has grown in
    EXPECT_EQ(s.count<GrowIn>(), 0u);
    const std::vector<Entity> first_cast = s.all<CastMember>();
    const MenuAssets first_assets = s.world().resource<MenuAssets>();

    s.go(GameState::Squads);
    World& w = s.world();
    for (Entity member : first_cast) {
        const Leaving* leaving = w.get<Leaving>(member);
        ASSERT_NE(leaving, nullptr);
        const float x = w.get<engine::Transform>(member)->translation.x;
        // Members walk off to the side they stand on; one at exactly x = 0 goes right.
        EXPECT_EQ(leaving->direction, x < 0.0f ? -1.0f : 1.0f);
    }
    EXPECT_EQ(s.count<MenuCamera>(), 1u);
    EXPECT_EQ(s.count<engine::DirectionalLight>(), 1u);
    // The decorations stay, while four leaving and four arriving heroes are there together.
    EXPECT_EQ(s.count<engine::SceneRoot>(), 40u + 8u);
    // The same handle shows that the stage's materials are kept when just the cast changes.
    EXPECT_EQ(w.resource<MenuAssets>().glow_material, first_assets.glow_material);
    const auto arrivals = s.heroes(false);
    ASSERT_EQ(arrivals.size(), 4u);
    // The entry frame already counted one frame of the delay down.
    for (Entity hero : arrivals) EXPECT_NEAR(w.get<SpawnDelay>(hero)->remaining, 0.4f - frame_seconds, 1e-5f);
    for (Entity member : s.all<GrowIn>()) {
        // Progress starts at -0.5, which is the 0.4 s delay measured in growths of 0.8 s. One
        // frame adds 0.125 and gives -0.375, and below zero the scale stays 0.
        EXPECT_NEAR(w.get<GrowIn>(member)->progress, -0.5f + frame_seconds / 0.8f, 1e-5f);
        EXPECT_EQ(w.get<engine::Transform>(member)->scale.x, 0.0f);
    }

    // The timeline of leaving: rings and orbs shrink away first, heroes walk off for 2.2 s.
    const Entity walker = s.heroes(true).front();
    // Read after the entry frame, when the hero has already been leaving for 0.1 s.
    const float start_x = w.get<engine::Transform>(walker)->translation.x;
    const float direction = w.get<Leaving>(walker)->direction;
    s.frames(4);  // 0.5 s in: shrunk to nothing, still there
    EXPECT_EQ(s.count<Leaving>(), 28u);
    s.frames(1);  // 0.6 s
    // The four rings and twenty orbs are gone and the four heroes remain.
    EXPECT_EQ(s.count<Leaving>(), 4u);
    // Five frames have passed since start_x was read, so at 7 units a second the hero has moved
    // 3.5 units.
    EXPECT_NEAR(w.get<engine::Transform>(walker)->translation.x, start_x + direction * 7.0f * 0.5f, 1e-3f);
    s.frames(16);  // 2.2 s: the last frame they stand
    EXPECT_EQ(s.count<Leaving>(), 4u);
    // Turned sideways, facing the way they walk.
    const glm::vec3 facing = w.get<engine::Transform>(walker)->rotation * glm::vec3(0, 0, -1);
    // A model faces -z, so a quarter turn to its side points it along x with the sign of its
    // direction.
    EXPECT_NEAR(facing.x, direction, 1e-3f);
    s.frames(1);
    EXPECT_EQ(s.count<Leaving>(), 0u);
    // Just the second cast is left, with nothing of the first.
    EXPECT_EQ(s.count<CastMember>(), 28u);
    // The new cast waited 0.4 s, then grew for 0.8 s.
    EXPECT_EQ(s.count<GrowIn>(), 0u);
    for (Entity member : s.all<CastMember>()) {
        // Heroes are skipped because they grow to their own scale of 2.2 and not to 1.
        if (!w.get<MenuHero>(member)) {
            EXPECT_FLOAT_EQ(w.get<engine::Transform>(member)->scale.x, 1.0f);
        }
    }
}

TEST(MenuSceneStage, QuickSecondChangeSendsOffTheWaitingCastAndKeepsTheFirstLeaving) {
    SceneApp s;
    s.go(GameState::Home);
    s.go(GameState::Squads);
    // With the entry frame that makes 0.3 s, so the second cast still has 0.1 s of its 0.4 s delay
    // to wait.
    s.frames(2);
    const Entity first_leaver = s.heroes(true).front();
    const float elapsed = s.world().get<Leaving>(first_leaver)->elapsed;
    const std::vector<Entity> waiting = s.heroes(false);
    ASSERT_NE(s.world().get<SpawnDelay>(waiting.front()), nullptr);

    s.go(GameState::SquadEdition);
    World& w = s.world();
    // A cast that has not appeared yet is sent off too; otherwise it would grow in beside its
    // successor.
    for (Entity hero : waiting) EXPECT_NE(w.get<Leaving>(hero), nullptr);
    EXPECT_NEAR(w.get<Leaving>(first_leaver)->elapsed, elapsed + frame_seconds, 1e-5f);  // not restarted
    EXPECT_EQ(s.heroes(false).size(), 4u);
    for (Entity hero : s.heroes(false)) EXPECT_NEAR(w.get<SpawnDelay>(hero)->remaining, 0.3f, 1e-5f);
}

TEST(MenuSceneStage, FrozenWhileTypingRemovedOutsideTheMenusRebuiltOnReturn) {
    SceneApp s;
    s.go(GameState::Home);
    s.go(GameState::Squads);
    s.go(GameState::InputText);
    const Entity leaver = s.heroes(true).front();
    // A copy, because the component itself may change during the frames below.
    const Leaving before = *s.world().get<Leaving>(leaver);
    // Three seconds, longer than the 2.2 s a hero takes to leave, so a running timer would have
    // removed the leavers.
    s.frames(30);
    EXPECT_EQ(s.world().get<Leaving>(leaver)->elapsed, before.elapsed);
    EXPECT_EQ(s.count<MenuHero>(), 8u);

    s.go(GameState::Squads);  // back from typing: a new cast
    // The eight heroes that were frozen plus four new ones.
    EXPECT_EQ(s.count<MenuHero>(), 12u);

    const MenuAssets old_assets = s.world().resource<MenuAssets>();
    s.go(GameState::MatchMaking);
    s.go(GameState::Playing);
    EXPECT_EQ(s.count<MenuScene>(), 0u);
    // The resources outlast the entities, so their presence alone doesn't mean that a stage is
    // standing.
    EXPECT_NE(s.world().get_resource<MenuAssets>(), nullptr);
    EXPECT_NE(s.world().get_resource<MenuStage>(), nullptr);

    s.go(GameState::Home);
    EXPECT_EQ(s.count<MenuCamera>(), 1u);
    // 44 stage entities and 28 cast members, as on a first entry, so nothing was left over from
    // before.
    EXPECT_EQ(s.count<MenuScene>(), 72u);
    // A rebuilt stage makes new materials, unlike a change of cast.
    EXPECT_NE(s.world().resource<MenuAssets>().floor_material, old_assets.floor_material);
    // With no old cast to walk off, the new one comes without delay, as on the first entry.
    for (Entity hero : s.all<MenuHero>()) EXPECT_EQ(s.world().get<SpawnDelay>(hero), nullptr);
}

TEST(MenuSceneStage, EverythingEasesTowardsTheNewPreset) {
    SceneApp s;
    s.go(GameState::Home);
    const MenuAssets assets = s.world().resource<MenuAssets>();
    const MenuStage squads = stage_for(GameState::Squads);
    s.go(GameState::Squads);
    // The entry frame and nine more make 1.0 s.
    s.frames(9);  // one second of blending
    World& w = s.world();
    const Entity camera = s.all<MenuCamera>().front();
    // Ten steps of 0.1 s must end where a single step of 1 s would, so the blend must not depend
    // on the frame rate.
    const float a = blend_fraction(1.0f);
    EXPECT_NEAR(w.get<MenuCamera>(camera)->position.y, 2.4f + (3.2f - 2.4f) * a, 1e-3f);
    EXPECT_NEAR(w.get<MenuCamera>(camera)->half_width, 6.0f + 0.2f * a, 1e-3f);
    // The look target is the same for both screens and must not move during the blend.
    EXPECT_EQ(w.get<MenuCamera>(camera)->look_target, stage_look_target);
    const float home_bg = stage_for(GameState::Home).background_color.g;
    EXPECT_NEAR(w.get<engine::DistanceFog>(camera)->color.g, home_bg + (squads.background_color.g - home_bg) * a, 1e-4f);

    // Ten more seconds, enough for the remaining difference to fall below the tolerance.
    s.frames(100);
    EXPECT_NEAR(w.get<engine::Camera>(camera)->clear_color.color.b, squads.background_color.b, 1e-5f);
    EXPECT_NEAR(w.get<engine::AmbientLight>(camera)->color.r, squads.light_color.r, 1e-5f);
    const auto& materials = w.resource<engine::Assets<engine::StandardMaterial>>();
    // Looked up through the handle taken on Home: the materials are recoloured in place, not
    // replaced.
    EXPECT_NEAR(materials.get(assets.floor_material)->base_color.g, squads.floor_color.g, 1e-5f);
    const engine::StandardMaterial& glow = *materials.get(assets.glow_material);
    EXPECT_NEAR(glow.base_color.r, squads.accent_color.r, 1e-5f);
    // The accent is converted from sRGB to linear light before it is halved for the emissive
    // colour, while base_color takes it as it is.
    EXPECT_NEAR(glow.emissive.g, engine::srgb_to_linear(squads.accent_color.g) * 0.5f, 1e-5f);
    for (Entity lamp : s.all<engine::PointLight>())
        EXPECT_NEAR(w.get<engine::PointLight>(lamp)->color.g, squads.accent_color.g, 1e-5f);
}

TEST(MenuSceneStage, SwayFramesTheCastForTheWindowShape) {
    SceneApp s;
    engine::Window window;
    window.resolution.physical_width = 1800;
    window.resolution.physical_height = 1800;
    window.resolution.scale_factor = 2.0f;  // 900 x 900 logical
    // The window exists before the stage is entered, so the camera is framed for its shape and not
    // for a default.
    s.world().spawn(window, engine::PrimaryWindow{});
    s.go(GameState::Home);
    s.app.update();
    World& w = s.world();
    const Entity camera = s.all<MenuCamera>().front();
    const engine::Transform& placed = *w.get<engine::Transform>(camera);
    // In a square window, a half width of 6 seen under half of 40 degrees needs a distance of 6 /
    // tan(20 degrees), about 16.48.
    EXPECT_NEAR(placed.translation.z, 16.48f, 0.01f);
    const glm::vec3 towards = glm::normalize(stage_look_target - placed.translation);
    // A dot product of 1 means that the camera looks straight at the target, wherever the sway has
    // put it.
    EXPECT_NEAR(glm::dot(placed.forward(), towards), 1.0f, 1e-5f);
}

TEST(MenuSceneStage, ScreenCamerasDrawTheirInterfaceOverTheScene) {
    SceneApp s;
    s.go(GameState::Home);
    const Entity screen = s.world().spawn(engine::camera_2d());
    s.app.update();
    // A camera that cleared its target would wipe out the stage drawn before it.
    EXPECT_EQ(s.world().get<engine::Camera>(screen)->clear_color.kind, engine::ClearColorConfig::Kind::None);
    EXPECT_NE(s.world().get<engine::IsDefaultUiCamera>(screen), nullptr);
}

// A clip with a length and no curves: enough to time the change from one state to the next.
engine::Handle<engine::AnimationClip> clip_of(engine::App& app, float seconds) {
    engine::AnimationClip clip;
    clip.duration = seconds;
    return app.world().resource<engine::Assets<engine::AnimationClip>>().add(clip);
}

// Gives the hero clips of these lengths and an animation player one level
// down, as its model's scene instance does; returns the player's entity.
Entity animate(SceneApp& s, Entity hero, float spawn_seconds) {
    // Replaces the numbered handles, which have no clips behind them, with spawn, idle and walk
    // clips of known length.
    s.world().insert(hero, MenuHero{clip_of(s.app, spawn_seconds), clip_of(s.app, 1.0f), clip_of(s.app, 0.8f)});
    return s.world().spawn(engine::AnimationPlayer{}, engine::Parent{hero});
}

TEST(MenuHeroAnimation, WaitsSpawnsRevealsIdlesAndWalksOff) {
    SceneApp s;
    s.go(GameState::Home);
    World& w = s.world();
    const Entity hero = s.all<MenuHero>().front();
    const Entity player = animate(s, hero, 0.35f);
    // A player with no hero above it, which must be left alone.
    const Entity stray = w.spawn(engine::AnimationPlayer{});

    s.app.update();  // the player is seen: its graph, paused on the spawn clip
    const MenuHeroPlayer* state = w.get<MenuHeroPlayer>(player);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->hero_state, 0);
    EXPECT_EQ(w.get<MenuHeroPlayer>(stray), nullptr);
    EXPECT_EQ(w.get<engine::AnimationGraphHandle>(stray), nullptr);
    const auto* spawn = w.get<engine::AnimationPlayer>(player)->animation(state->spawn_node);
    ASSERT_NE(spawn, nullptr);
    EXPECT_TRUE(spawn->paused);
    EXPECT_EQ(*w.get<engine::Visibility>(hero), engine::Visibility::Hidden);

    s.app.update();  // delay over: the spawn clip runs
    EXPECT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 1);
    EXPECT_EQ(*w.get<engine::Visibility>(hero), engine::Visibility::Hidden);
    s.app.update();  // posed by the clip: shown
    EXPECT_EQ(*w.get<engine::Visibility>(hero), engine::Visibility::Inherited);

    // With the frame above, five frames or 0.5 s have passed since the clip was started.
    s.frames(4);  // the 0.35 s clip has ended: idle loop
    EXPECT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 2);
    const auto& idle = w.get<engine::AnimationPlayer>(player)->active;
    // One active animation means that the spawn clip was stopped when the idle one began.
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle.begin()->first, w.get<MenuHeroPlayer>(player)->idle_node);
    EXPECT_EQ(idle.begin()->second.repeat, engine::RepeatAnimation::forever());

    // This frame marks the hero as leaving; after the next one the player must be walking.
    s.go(GameState::Squads);
    s.app.update();
    EXPECT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 3);
    const auto& walk = w.get<engine::AnimationPlayer>(player)->active;
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk.begin()->first, w.get<MenuHeroPlayer>(player)->walk_node);
}

TEST(MenuHeroAnimation, AHeroReplacedWhileWaitingFinishesItsDelayThenWalksOff) {
    SceneApp s;
    s.go(GameState::Home);
    s.go(GameState::Squads);
    World& w = s.world();
    const Entity hero = s.heroes(false).front();
    const Entity player = animate(s, hero, 0.35f);
    s.app.update();
    s.go(GameState::SquadEdition);  // still waiting out its 0.4 s
    // Of the 0.4 s, three frames are used up, so the hero carries both SpawnDelay and Leaving with
    // 0.1 s to wait.
    ASSERT_NE(w.get<SpawnDelay>(hero), nullptr);
    s.frames(5);
    EXPECT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 3);
    const auto& active = w.get<engine::AnimationPlayer>(player)->active;
    // The walk clip runs alone, so neither the spawn nor the idle clip is left playing on a hero
    // that leaves.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.begin()->first, w.get<MenuHeroPlayer>(player)->walk_node);
}

TEST(MenuHeroAnimation, AVanishedSpawnClipGoesStraightToIdle) {
    SceneApp s;
    s.go(GameState::Home);
    World& w = s.world();
    // At 5 s the clip can't end within this test, so only its disappearance can bring on the idle
    // state.
    const Entity player = animate(s, s.all<MenuHero>().front(), 5.0f);
    s.frames(2);
    ASSERT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 1);
    // Takes the spawn animation away while the state still waits for it. A missing animation has
    // to count as finished, or the hero would be stuck in state 1.
    w.get_mut<engine::AnimationPlayer>(player)->stop_all();
    s.app.update();
    EXPECT_EQ(w.get<MenuHeroPlayer>(player)->hero_state, 2);
}

}  // namespace
}  // namespace velmorin::menu_scene
