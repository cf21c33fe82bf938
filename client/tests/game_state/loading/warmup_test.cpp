// The warm-up's queue, its seven frames and the battle materials' hook, on an
// app without a renderer.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/gltf/scene_asset.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/time/time.hpp"
#include "game_state/loading/warmup.hpp"
#include "front_end_testing.hpp"

using namespace engine;
using velmorin::testing::entities_with;
using namespace velmorin::game_state;
using namespace velmorin::game_state::loading;
using model::HeroClass;
using model::InvocationKind;

namespace {

// A handle made from a bare number, with no scene behind it. The queue just passes handles along,
// so the number is enough to recognise one.
Handle<Scene> scene(std::uint32_t index) { return Handle<Scene>(index, 0); }

// Every scene field numbered: classes 100 + their record position, props and
// blocks 200 + their place in the list, summons 300 + their kind.
AssetsResource numbered_assets(bool with_summons) {
    AssetsResource assets;
    common::CharacterAssets* records[] = {
        &assets.warrior_assets, &assets.bowman_assets, &assets.wizard_assets,    &assets.necromancer_assets,
        &assets.ghost_assets,   &assets.doctor_assets, &assets.scientist_assets, &assets.troll_assets,
        &assets.dwarf_assets,   &assets.druid_assets,  &assets.robot_assets,     &assets.mermaid_assets,
        &assets.thief_assets,   &assets.medium_assets,
    };
    // The position in this list gives the number, so the warrior's scene is 100 and the medium's
    // is 113.
    for (std::uint32_t i = 0; i < 14; ++i) records[i]->scene = scene(100 + i);
    Handle<Scene>* props[] = {&assets.cactus_scene,  &assets.christmas_tree_scene, &assets.death_trap_scene,
                              &assets.zone_trap_scene, &assets.surgical_trap_scene, &assets.block_1_scene,
                              &assets.block_2_scene, &assets.block_3_scene,        &assets.block_4_scene,
                              &assets.block_5_scene, &assets.block_6_scene,        &assets.block_7_scene,
                              &assets.block_8_scene};
    for (std::uint32_t i = 0; i < 13; ++i) *props[i] = scene(200 + i);
    // Without summons the map stays empty, as before a load. With them, kinds 0 to 8 get an entry
    // each except `Double`, which leaves eight.
    if (with_summons)
        for (std::uint32_t kind = 0; kind < 9; ++kind)
            if (kind != std::uint32_t(InvocationKind::Double))
                assets.invocation_assets[InvocationKind(kind)].scene = scene(300 + kind);
    return assets;
}

// Checks the queue from front to back: 14 material and light items, 14 classes, the summons, then
// 13 props and blocks. That makes 41 without summons and 49 with eight of them.
TEST(WarmupQueue, MaterialsLightCustomMaterialsThenEveryModel) {
    for (bool summons : {false, true}) {
        SCOPED_TRACE(summons ? "after a full load" : "no summon loaded");
        const AssetsResource assets = numbered_assets(summons);
        const std::deque<WarmupItem> queue = build_warmup_queue(assets);
        ASSERT_EQ(queue.size(), summons ? 49u : 41u);

        // The alternative each item's variant holds, by position: six standard materials first,
        // then one item each of eight further kinds.
        const std::vector<std::size_t> kinds_first = {1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (std::size_t i = 0; i < kinds_first.size(); ++i) EXPECT_EQ(queue[i].index(), kinds_first[i]) << i;
        struct Standard {
            AlphaMode alpha;
            bool unlit, textured;
        };
        // Opaque, blended and additive when lit, blended and additive when unlit, then an opaque
        // one with a texture. All six are single-sided.
        const Standard standards[] = {{AlphaMode::Opaque, false, false}, {AlphaMode::Blend, false, false},
                                      {AlphaMode::Add, false, false},    {AlphaMode::Blend, true, false},
                                      {AlphaMode::Add, true, false},     {AlphaMode::Opaque, false, true}};
        for (std::size_t i = 0; i < 6; ++i) {
            const auto& item = std::get<StandardItem>(queue[i]);
            EXPECT_EQ(item.alpha_mode, standards[i].alpha) << i;
            EXPECT_EQ(item.unlit, standards[i].unlit) << i;
            EXPECT_EQ(item.textured, standards[i].textured) << i;
            EXPECT_FALSE(item.double_sided) << i;
        }
        // Classes by their value, whatever the order of their records.
        for (std::size_t value = 0; value < 14; ++value)
            EXPECT_EQ(std::get<SceneItem>(queue[14 + value]).scene,
                      common::class_scene(assets, HeroClass(value))) << value;
        // Gathered in a set, so the check does not depend on the order of the summons. They lie
        // between the classes, which end at 27, and the last 13 items; with 41 items that range is
        // empty.
        std::set<std::uint32_t> summon_scenes;
        for (std::size_t i = 28; i < queue.size() - 13; ++i) summon_scenes.insert(std::get<SceneItem>(queue[i]).scene.index);
        EXPECT_EQ(summon_scenes.size(), summons ? 8u : 0u);
        if (summons) {
            EXPECT_FALSE(summon_scenes.count(300 + std::uint32_t(InvocationKind::Double)));
        }
        // Counted from the end, so the same check serves both queue lengths.
        for (std::uint32_t i = 0; i < 13; ++i)
            EXPECT_EQ(std::get<SceneItem>(queue[queue.size() - 13 + i]).scene.index, 200 + i) << i;
    }
}

// An app with `run_warmup` as its one game system and stores for meshes, images and standard
// materials, but no renderer. What the warm-up does is therefore seen in the entities it spawns
// and not in pictures. The starting phase is the caller's choice.
struct WarmupApp {
    App app;
    Entity screen;
    explicit WarmupApp(std::uint32_t phase) {
        app.add_plugin(MinimalPlugins{});
        World& w = app.world();
        w.init_resource<Assets<Mesh>>();
        w.init_resource<Assets<Image>>();
        w.init_resource<Assets<StandardMaterial>>();
        w.insert_resource(numbered_assets(true));
        app.add_systems(Update, run_warmup);
        screen = w.spawn(LoadingStep{.phase = phase});
    }
    World& world() { return app.world(); }
    const LoadingStep& step() { return *world().get<LoadingStep>(screen); }
};

TEST(RunWarmup, NothingBeforeThePhaseOfTheWarmup) {
    WarmupApp f(loading_phase_assets);
    const std::size_t before = f.world().entity_count();
    // More frames than the warm-up itself takes, so a count that ran on in the wrong phase would
    // show.
    for (int i = 0; i < 10; ++i) f.app.update();
    EXPECT_EQ(f.world().entity_count(), before);
    EXPECT_TRUE(entities_with<Camera>(f.world()).empty());
    EXPECT_EQ(f.step().phase, loading_phase_assets);
}

// The first frame spawns the lot; the frames after it just count until the seventh hands over to
// the closing phase.
TEST(RunWarmup, SpawnsEverythingAtOnceAndClosesOnTheSeventhFrame) {
    WarmupApp f(loading_phase_warmup);
    f.app.update();
    World& w = f.world();
    // Two cameras into the 1 x 1 targets, one onto the window that sees nothing.
    const std::vector<Entity> cameras = entities_with<Camera>(w);
    ASSERT_EQ(cameras.size(), 3u);
    std::size_t to_images = 0;
    for (Entity c : cameras) {
        const Camera& camera = *w.get<Camera>(c);
        if (camera.target.kind != RenderTarget::Kind::Image) continue;
        ++to_images;
        const Image* target = w.resource<Assets<Image>>().get(camera.target.image);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->render_target);
        // The sizes are unsigned whole numbers, so a product of one means a single pixel each way.
        EXPECT_EQ(target->width * target->height, 1u);
    }
    EXPECT_EQ(to_images, 2u);
    EXPECT_EQ(entities_with<DirectionalLight>(w).size(), 1u);
    EXPECT_EQ(entities_with<PointLight>(w).size(), 1u);
    EXPECT_EQ(entities_with<SceneRoot>(w).size(), 14u + 8u + 13u);
    // Six standard items, the normal-mapped one and the game's four more (the menu stage's unlit
    // one, three double-sided ones); the battle's materials are not registered here.
    EXPECT_EQ(entities_with<Mesh3d>(w).size(), 6u + 1u + 4u);
    // The scale sits on a parent, so each model is shrunk to a hundredth without touching the
    // scene entity's own transform.
    for (Entity e : entities_with<SceneRoot>(w)) {
        const Parent* parent = w.get<Parent>(e);
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(w.get<Transform>(parent->entity)->scale, glm::vec3(0.01f));
    }

    // Taken after the first frame and compared at the very end: the later frames neither add nor
    // remove an entity.
    const std::size_t spawned = w.entity_count();
    // Frames two to six leave the phase alone. Together with the first update and the one after
    // this loop that makes seven.
    for (int frame = 2; frame <= 6; ++frame) {
        f.app.update();
        EXPECT_EQ(f.step().phase, loading_phase_warmup) << frame;
    }
    f.app.update();
    EXPECT_EQ(f.step().phase, loading_phase_closing);
    // The value the fade counts down from, so the phase and its timer have to be set in the same
    // frame.
    EXPECT_EQ(f.step().timer, 1.0f);

    // Closing: the step is the fade's now.
    w.get_mut<LoadingStep>(f.screen)->timer = 0.3f;
    for (int i = 0; i < 3; ++i) f.app.update();
    EXPECT_EQ(f.step().timer, 0.3f);
    EXPECT_EQ(w.entity_count(), spawned);
}

// Every camera of the warm-up draws the frame its items are spawned in, the one where the renderer
// makes what they need, and no other: the seven frames go on without them.
TEST(RunWarmup, ItsCamerasDrawTheFirstFrameOnly) {
    WarmupApp f(loading_phase_warmup);
    // Counts the cameras that are switched on, which is not the number that exist: they are turned
    // off after their frame but stay in the world.
    const auto active = [&] {
        std::size_t n = 0;
        for (Entity camera : entities_with<Camera>(f.world())) n += f.world().get<Camera>(camera)->is_active ? 1 : 0;
        return n;
    };
    f.app.update();
    EXPECT_EQ(active(), 3u);
    f.app.update();
    EXPECT_EQ(active(), 0u);
    EXPECT_EQ(entities_with<Camera>(f.world()).size(), 3u);
    // Five more frames bring the total to seven, so the phase still closes on time with every
    // camera off.
    for (int frame = 3; frame <= 7; ++frame) f.app.update();
    EXPECT_EQ(f.step().phase, loading_phase_closing);
}

TEST(RunWarmup, DrawsSmallShadowMapsAndGivesTheAppsSizeBackOnceClosing) {
    WarmupApp f(loading_phase_warmup);
    // Put in before the first update, since that is when the warm-up replaces the size and has to
    // remember this one.
    f.world().insert_resource(DirectionalLightShadowMap{4096});
    const auto size = [&] { return f.world().resource<DirectionalLightShadowMap>().size; };
    for (int frame = 1; frame <= 7; ++frame) {
        f.app.update();
        EXPECT_EQ(size(), warmup_shadow_map_size) << frame;
    }
    ASSERT_EQ(f.step().phase, loading_phase_closing);
    // The seventh frame is drawn with the small map; the fade's frames with the app's own.
    f.app.update();
    EXPECT_EQ(size(), 4096u);
    // A second closing frame, to show that the size is given back and then left alone.
    f.app.update();
    EXPECT_EQ(size(), 4096u);
}

// A material type known to this test alone, standing for one the battle would bring along.
struct TestLineMaterial {
    glm::vec4 color{0.0f};
};

// Registering a material and having a store for it are separate. Without the store the item is
// passed over and the warm-up goes on; with it, exactly one line entity appears.
TEST(RunWarmup, ABattleMaterialIsDrawnOnceItsStoreExists) {
    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "store" : "no store");
        WarmupApp f(loading_phase_warmup);
        // Registered before the store is there, so the store is looked for when the warm-up runs
        // and not at registration.
        add_warmup_material<LineItem>(f.app, TestLineMaterial{{1, 1, 1, 1}});
        if (store) f.world().init_resource<Assets<TestLineMaterial>>();
        f.app.update();
        const std::vector<Entity> lines = entities_with<MeshMaterial3d<TestLineMaterial>>(f.world());
        ASSERT_EQ(lines.size(), store ? 1u : 0u);
        // Nothing was spawned in this case, so there is no line to look at.
        if (!store) continue;
        const Mesh* mesh = f.world().resource<Assets<Mesh>>().get(f.world().get<Mesh3d>(lines[0])->handle);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->topology, PrimitiveTopology::LineList);
        const auto& material = *f.world().get<MeshMaterial3d<TestLineMaterial>>(lines[0]);
        // The material handed in at registration is the one that gets drawn, with its values
        // unchanged.
        EXPECT_EQ(f.world().resource<Assets<TestLineMaterial>>().get(material.handle)->color, glm::vec4(1.0f));
        // Only the camera set up as the battle's, multisampled, draws it.
        ASSERT_NE(f.world().get<RenderLayers>(lines[0]), nullptr);
        const std::uint32_t layers = f.world().get<RenderLayers>(lines[0])->mask;
        std::size_t drawing = 0;
        for (Entity camera : entities_with<Camera3d>(f.world())) {
            const RenderLayers* seen = f.world().get<RenderLayers>(camera);
            // A camera draws an item when their layer masks share a bit. One without the component
            // has the default layers.
            const bool draws = ((seen ? seen->mask : default_render_layers) & layers) != 0;
            const Msaa* msaa = f.world().get<Msaa>(camera);
            // Checked both ways: the multisampled camera has to see the line, and a camera with
            // another sample count or no such component must not.
            EXPECT_EQ(draws, msaa && msaa->samples == 4);
            drawing += draws ? 1 : 0;
        }
        EXPECT_EQ(drawing, 1u);
    }
}

// The menu-like camera (one sample) draws only what the menus draw, opaque single-sided unmapped
// materials; what only the battle draws goes to the battle-like camera alone. The pipelines queued
// ahead are exactly the standard materials drawn, in the samples of the cameras drawing them.
TEST(RunWarmup, EachCameraDrawsWhatItsGameCameraDrawsAndThosePipelinesAreQueued) {
    WarmupApp f(loading_phase_warmup);
    f.app.update();
    World& w = f.world();
    using Kind = std::tuple<AlphaMode, bool, bool, bool, bool, std::uint8_t>;
    // Reduces a material to the properties compared here, plus the sample count. Double-sided
    // covers both ways of showing back faces, the flag itself or culling turned off, so the two
    // count as one kind.
    const auto kind = [](const StandardMaterial& m, std::uint8_t samples) {
        return Kind{m.alpha_mode, m.unlit,   m.double_sided || !m.cull_back_faces, m.normal_map_texture.is_valid(),
                    m.fog_enabled, samples};
    };
    const auto mask = [&](Entity e) {
        const RenderLayers* layers = w.get<RenderLayers>(e);
        return layers ? layers->mask : default_render_layers;
    };
    // Pairs every item with every camera that sees it and keeps each kind once, so several items
    // of the same look add a single entry.
    std::set<Kind> drawn;
    std::size_t menu_draws = 0;
    for (Entity item : entities_with<MeshMaterial3d<StandardMaterial>>(w)) {
        const StandardMaterial& m =
            *w.resource<Assets<StandardMaterial>>().get(w.get<MeshMaterial3d<StandardMaterial>>(item)->handle);
        for (Entity camera : entities_with<Camera3d>(w)) {
            // The camera onto the window is left out; it sees nothing, and the comparison is about
            // the two drawing into images.
            if (w.get<Camera>(camera)->target.kind != RenderTarget::Kind::Image || !(mask(camera) & mask(item)))
                continue;
            const Msaa* msaa = w.get<Msaa>(camera);
            // A camera without the component draws with one sample.
            const std::uint8_t samples = msaa ? msaa->samples : 1;
            drawn.insert(kind(m, samples));
            // The checks below hold for the single-sample camera alone; the other may draw
            // anything.
            if (samples > 1) continue;
            ++menu_draws;
            EXPECT_EQ(m.alpha_mode, AlphaMode::Opaque);
            EXPECT_FALSE(m.double_sided);
            EXPECT_FALSE(m.normal_map_texture.is_valid());
        }
    }
    // Without a single such pair the checks in the loop would pass without having run.
    EXPECT_GT(menu_draws, 0u);
    std::set<Kind> queued;
    for (const WarmupPipeline& pipeline : warmup_pipelines()) queued.insert(kind(pipeline.material, pipeline.samples));
    // Equal sets fail in both directions: on a kind that is drawn but not queued, and on one
    // queued that no camera draws.
    EXPECT_EQ(drawn, queued);
}

}  // namespace
