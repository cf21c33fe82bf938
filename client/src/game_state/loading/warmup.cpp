/*
 * Gets pipelines built before the first menu, in two stages. `queue_warmup_pipelines` takes a new
 * renderer and hands it the standard materials' pipelines to build in the background. Later
 * `run_warmup`, driven by the phase in `LoadingStep`, waits for those, sets up a small scene with
 * `build_warmup_set` and spawns every queued item into it through `ItemSpawner`, so that drawing
 * builds the rest. Both stages use the same item lists and material helpers, which must stay in
 * step, or the background work would go to variants no camera draws. A `WarmupState` kept between
 * calls holds the queue, the cameras and the frame count.
 */
#include "game_state/loading/warmup.hpp"

#include "engine/app/frame_phases.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "game_state/loading/plugin.hpp"
#include "game_state/playing/3d/line_mesh.hpp"

namespace velmorin::game_state::loading {

namespace {

using engine::AlphaMode;

// The battle's camera is the only multisampled one, and the only one to draw these: the menus draw opaque,
// single-sided, unmapped materials alone. The menu-like camera leaves them out, so no variant of theirs
// is made for one sample.
bool battle_alone(const StandardItem& item) { return item.alpha_mode != AlphaMode::Opaque || item.double_sided; }
// Read by the spawner to choose the render layer and by `warmup_pipelines` to choose the sample
// counts, so the two cannot disagree.
constexpr bool normal_mapped_battle_alone = true;

engine::StandardMaterial normal_mapped_material() {
    engine::StandardMaterial material;
    material.normal_map_texture = engine::Handle<engine::Image>(0, 0);
    return material;
}

// Shared by the spawned items and the pipeline list, so a flag that changes the pipeline belongs
// here. `textured` is left out: the spawner adds the texture afterwards, and the list holds none.
engine::StandardMaterial standard_material_of(const StandardItem& item) {
    engine::StandardMaterial material;
    material.unlit = item.unlit;
    material.alpha_mode = item.alpha_mode;
    material.double_sided = item.double_sided;
    return material;
}

// Visitor for one queue item: `std::visit` picks the overload by the item's type, and types
// without one of their own fall to the template at the end. It holds references to the running
// system's parameters, so it must not outlive that call; deferred work has to copy what it needs.
struct ItemSpawner {
    engine::Commands& commands;
    WarmupState& state;
    engine::Assets<engine::Image>& images;
    engine::Assets<engine::StandardMaterial>& materials;
    const WarmupMaterialsResource* custom;
    // The item's position among the variant's types, which is the key of `by_item`, not its place
    // in the queue.
    std::size_t index;

    void child(engine::EntityCommands item) { item.set_parent(state.root); }

    void mesh_child(engine::Handle<engine::Mesh> mesh, engine::StandardMaterial material, bool battle) {
        engine::EntityCommands item =
            commands.spawn(engine::Mesh3d{std::move(mesh)}, engine::MeshMaterial3d{materials.add(std::move(material))},
                           engine::Transform{}, engine::Visibility::Inherited);
        // The first camera has both this layer and the default one, so it still sees the item,
        // while the menu-like camera does not. Without the layer both draw it, each in its own
        // sample count.
        if (battle) item.insert(engine::RenderLayers{warmup_battle_layer});
        child(item);
    }

    void operator()(const SceneItem& item) {
        child(commands.spawn(engine::SceneRoot{item.scene}, engine::Transform{}, engine::Visibility::Inherited));
    }
    void operator()(const StandardItem& item) {
        engine::StandardMaterial material = standard_material_of(item);
        if (item.textured) {
            // Sampled as the models' pixel-art textures are: the pipeline meets one sampler kind less.
            engine::Image texture = engine::solid_image(1, 1, engine::ImageFormat::Rgba8Srgb, 255, 255, 255, 255);
            texture.sampler.mag_filter = texture.sampler.min_filter = engine::FilterMode::Nearest;
            material.base_color_texture = images.add(std::move(texture));
        }
        mesh_child(state.cube_mesh, std::move(material), battle_alone(item));
    }
    void operator()(const LightItem&) {
        child(commands.spawn(engine::PointLight{}, engine::Transform{}, engine::Visibility::Inherited));
    }
    void operator()(const NormalMappedItem&) {
        engine::StandardMaterial material;
        material.normal_map_texture = images.add(engine::solid_image(1, 1, engine::ImageFormat::Rgba8Unorm, 255, 255, 255, 255));
        mesh_child(state.cube_mesh, std::move(material), normal_mapped_battle_alone);
    }
    // The battle's own materials: spawned by the plugin that defines each.
    template <class Item>
    void operator()(const Item&) {
        // Without a registered spawn function the item is passed over silently, so its pipeline
        // goes unwarmed.
        if (!custom) return;
        auto found = custom->by_item.find(index);
        if (found == custom->by_item.end()) return;
        // The function needs the whole world, so it runs as a queued command. By then this visitor
        // is gone, hence the copies of the function, the root and the mesh handles.
        commands.queue([spawn = found->second, root = state.root,
                        meshes = WarmupMeshes{state.cube_mesh, state.line_mesh}](engine::World& world) {
            spawn(world, root, meshes);
        });
    }
};

// Makes what the items hang on, then fills the queue without spawning from it. `ItemSpawner` reads
// `root` and both meshes, so they must be set before the first item is visited.
WarmupState build_warmup_set(engine::Commands& commands, const AssetsResource& assets,
                             engine::Assets<engine::Mesh>& meshes, engine::Assets<engine::Image>& images) {
    const engine::Handle<engine::Image> hdr_target =
        images.add(engine::render_target_image(1, 1, engine::ImageFormat::Rgba16Float));
    const engine::Handle<engine::Image> srgb_target =
        images.add(engine::render_target_image(1, 1, engine::ImageFormat::Rgba8Srgb));
    const engine::Transform eye = engine::Transform::from_xyz(0.0f, 0.0f, 5.0f).looking_at({0.0f, 0.0f, 0.0f});

    WarmupState state;
    // As the battle camera is set up.
    state.cameras.push_back(
        commands
            .spawn(engine::Camera{.target = engine::RenderTarget::to_image(hdr_target),
                                  .projection = engine::OrthographicProjection{}},
                   engine::Camera3d{}, eye, engine::Tonemapping::Filmic, engine::Bloom{},
                   engine::Msaa{warmup_battle_samples}, engine::ShadowFilteringMethod::Gaussian,
                   engine::RenderLayers{engine::default_render_layers | warmup_battle_layer})
            .id());
    // As a fogged perspective camera such as the menu scene's.
    state.cameras.push_back(commands
                                .spawn(engine::Camera{.target = engine::RenderTarget::to_image(srgb_target),
                                                      .projection = engine::PerspectiveProjection{}},
                                       engine::Camera3d{}, eye, engine::ShadowFilteringMethod::Gaussian,
                                       engine::DistanceFog{})
                                .id());
    // The menus' and the battle's cameras draw to the window, whose output needs a
    // pipeline of its own; this one looks away from everything and clears nothing.
    state.cameras.push_back(
        commands
            .spawn(engine::Camera{.order = -1, .clear_color = engine::ClearColorConfig::none()}, engine::Camera3d{},
                   engine::Transform::from_xyz(0.0f, 10000.0f, 0.0f).looking_at({0.0f, 20000.0f, 0.0f}, {0, 0, 1}))
            .id());

    commands.spawn(engine::DirectionalLight{.illuminance = 10000.0f,
                                            .shadows_enabled = true,
                                            .shadow_depth_bias = 0.02f,
                                            .shadow_normal_bias = 1.8f},
                   engine::build_cascade_config(4, 0.1f, 150.0f, 10.0f, 0.2f),
                   engine::Transform{}.looking_to({0.2f, -1.0f, 0.2f}));

    // Shrinks every item towards the origin, which the first two cameras face from 5 units away: a
    // model 100 units wide comes out 1 unit wide. Items must be children of this root to get that
    // scale.
    state.root = commands.spawn(engine::Transform::from_scale({0.01f, 0.01f, 0.01f}), engine::Visibility::Inherited).id();
    state.cube_mesh = meshes.add(engine::cuboid_mesh(0.5f, 0.5f, 0.5f));
    state.line_mesh = meshes.add(playing::three_d::build_line_mesh({{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}}));
    state.queue = build_warmup_queue(assets);
    for (WarmupItem& item : build_extra_warmup_items()) state.queue.push_back(std::move(item));
    return state;
}

}  // namespace

// Lists the fixed items first, then the scenes held in `assets`. `warmup_pipelines` calls it with
// an empty resource, so every lookup here has to cope with nothing being loaded.
std::deque<WarmupItem> build_warmup_queue(const AssetsResource& assets) {
    std::deque<WarmupItem> queue = {
        StandardItem{AlphaMode::Opaque, false, false},
        StandardItem{AlphaMode::Blend, false, false},
        StandardItem{AlphaMode::Add, false, false},
        StandardItem{AlphaMode::Blend, true, false},
        StandardItem{AlphaMode::Add, true, false},
        StandardItem{AlphaMode::Opaque, false, true},
        LightItem{},
        NormalMappedItem{},
        LineItem{},
        FogItem{},
        StarsItem{},
        BackgroundFogItem{},
        TerrainItem{},
        PlacementFireItem{},
    };
    // Counts on the `HeroClass` values running from 0 to `hero_class_count` - 1 without gaps.
    for (std::size_t value = 0; value < model::hero_class_count; ++value)
        queue.push_back(SceneItem{common::class_scene(assets, static_cast<model::HeroClass>(value))});
    for (const auto& [kind, record] : assets.invocation_assets) queue.push_back(SceneItem{record.scene});
    for (const engine::Handle<engine::Scene>* scene :
         {&assets.cactus_scene, &assets.christmas_tree_scene, &assets.death_trap_scene, &assets.zone_trap_scene,
          &assets.surgical_trap_scene, &assets.block_1_scene, &assets.block_2_scene, &assets.block_3_scene,
          &assets.block_4_scene, &assets.block_5_scene, &assets.block_6_scene, &assets.block_7_scene,
          &assets.block_8_scene})
        queue.push_back(SceneItem{*scene});
    return queue;
}

std::vector<WarmupItem> build_extra_warmup_items() {
    return {
        StandardItem{AlphaMode::Opaque, true, false},  // the menu stage's glowing rings
        StandardItem{AlphaMode::Opaque, true, false, true},
        StandardItem{AlphaMode::Blend, true, false, true},
        StandardItem{AlphaMode::Add, true, false, true},
    };
}

// Turns the item lists into pairs of material and sample count: a 4-sample entry for each standard
// or normal-mapped item, plus a 1-sample entry if the menu-like camera draws it too. An opaque
// single-sided item thus gives two entries, a blended one gives one. Other item types are skipped.
std::vector<WarmupPipeline> warmup_pipelines() {
    std::vector<WarmupPipeline> found;
    const auto add = [&](const engine::StandardMaterial& material, bool battle) {
        found.push_back({material, warmup_battle_samples});
        if (!battle) found.push_back({material, warmup_menu_samples});
    };
    const AssetsResource no_assets;
    std::deque<WarmupItem> items = build_warmup_queue(no_assets);
    for (WarmupItem& item : build_extra_warmup_items()) items.push_back(std::move(item));
    for (const WarmupItem& item : items) {
        if (const auto* standard = std::get_if<StandardItem>(&item))
            add(standard_material_of(*standard), battle_alone(*standard));
        if (std::holds_alternative<NormalMappedItem>(item)) add(normal_mapped_material(), normal_mapped_battle_alone);
    }
    return found;
}

// Each item listed has exactly one entry with the battle's samples, so this filter yields every
// item's material once, in queue order.
std::vector<engine::StandardMaterial> warmup_standard_materials() {
    std::vector<engine::StandardMaterial> found;
    for (const WarmupPipeline& pipeline : warmup_pipelines())
        if (pipeline.samples == warmup_battle_samples) found.push_back(pipeline.material);
    return found;
}

// Does not wait for the builds; `run_warmup` does that with `wait_for_pipelines`. Line, scene and
// custom material items are not in the list and are left to the warm-up's draws.
void queue_warmup_pipelines(engine::Renderer& renderer) {
    for (const WarmupPipeline& pipeline : warmup_pipelines())
        renderer.prepare_material(pipeline.material, engine::PrimitiveTopology::TriangleList, pipeline.samples,
                                  engine::PipelineBuild::InBackground);
}

void run_warmup(engine::Commands commands, engine::Res<AssetsResource> assets,
                engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                engine::ResMut<engine::Assets<engine::Image>> images,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                std::optional<engine::Res<WarmupMaterialsResource>> custom,
                std::optional<engine::Res<engine::RenderContext>> render, engine::Query<engine::Mut<LoadingStep>> steps,
                engine::Local<std::optional<WarmupState>> state,
                std::optional<engine::ResMut<engine::DirectionalLightShadowMap>> shadow_map) {
    const auto pipelines = [&]() -> std::size_t {
        return render && (*render)->renderer ? (*render)->renderer->stats().pipelines : 0;
    };
    for (auto [step] : steps) {
        // The frame after the last one has drawn it.
        if (step.read().phase == loading_phase_closing && *state && (*state)->shadow_map_size) {
            // Comes before the phase check below, which would return during closing. Resetting the
            // saved size makes this happen once.
            if (shadow_map) (*shadow_map)->size = *(*state)->shadow_map_size;
            (*state)->shadow_map_size.reset();
        }
        if (step.read().phase != loading_phase_warmup) return;
        if (!*state) {
            // What the workers have not finished yet is made now: this frame's draws would wait for it anyway.
            if (render && (*render)->renderer) {
                const double start = engine::monotonic_ms();
                const std::size_t unfinished = (*render)->renderer->wait_for_pipelines();
                engine::log::debug(log_target, "Warm-up waited {:.0f} ms for {} pipelines", engine::monotonic_ms() - start,
                                   unfinished);
            }
            *state = build_warmup_set(commands, *assets, *meshes, *images);
            // The app's size is saved before it is overwritten, and the saved value also marks
            // that there is something to give back.
            if (shadow_map) {
                (*state)->shadow_map_size = (*shadow_map)->size;
                (*shadow_map)->size = warmup_shadow_map_size;
            }
        }
        WarmupState& warmup = **state;
        // Their first frame drew every item: the renderer has made what the draws need. Drawing it all again
        // (a shadow pass per cascade, every model's vertices, a full-window pass) would only slow the
        // loading screen's frames.
        if (warmup.frames == 1) {
            commands.queue([cameras = warmup.cameras](engine::World& world) {
                for (engine::Entity camera : cameras)
                    if (auto c = world.get_mut<engine::Camera>(camera)) c->is_active = false;
            });
        }
        // Empties the whole queue on the first call. It must not be spread over several frames:
        // the cameras are switched off on the second call, and an item spawned after that would
        // not be drawn by them.
        while (!warmup.queue.empty()) {
            const WarmupItem item = std::move(warmup.queue.front());
            warmup.queue.pop_front();
            std::visit(ItemSpawner{commands, warmup, *images, *materials, custom ? &**custom : nullptr, item.index()},
                       item);
        }
        ++warmup.frames;
        // With 7 frames, the first call spawns everything and leaves `frames` at 1, the second
        // switches the cameras off, the seventh reaches 7 and moves on to closing, and the call
        // after that restores the shadow map size.
        if (warmup.frames == warmup_frames) {
            step->phase = loading_phase_closing;
            step->timer = 1.0f;
            // As of the last frame drawn: this one's draw is still to come.
            engine::log::debug(log_target, "Warm-up done: {} pipelines built", pipelines());
        }
        return;
    }
}

}  // namespace velmorin::game_state::loading
