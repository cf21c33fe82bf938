/*
 * Takes a glTF file from bytes to spawned entities in three stages. The loader parses the model,
 * builds clips and engine meshes and images, and publishes scenes and animations as labelled
 * sub-assets. A pre-update system then moves those parts into the asset stores, and a post-update
 * system spawns the scenes that entities ask for. All stages share one parts object per file,
 * whose added flag makes sure the stores are filled once.
 */
#include "engine/gltf/animation_import.hpp"
#include "engine/gltf/scene_asset.hpp"

#include <fmt/format.h>

#include "engine/app/app.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/transform.hpp"

namespace engine {
namespace {
constexpr std::string_view LOG_TARGET = "engine::gltf";
}

Result<GltfAsset> load_gltf_asset(std::span<const std::byte> bytes, LoadContext& context) {
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto model = gltf::load_gltf(raw, context.path());
    if (!model) return unexpected(model.error());
    std::vector<AnimationClip> clips;
    std::vector<std::uint32_t> clip_indices;
    for (std::uint32_t a = 0; a < model->animations.size(); ++a) {
        auto clip = clip_from_gltf(*model, a);
        if (!clip) {
            log::error(LOG_TARGET, "{}: {}", context.path(), clip.error());
            continue;
        }
        clips.push_back(std::move(*clip));
        // Keeps the model's own index, so a skipped animation does not shift later labels: if 1 of
        // 0, 1, 2 fails, the labels are Animation0 and Animation2.
        clip_indices.push_back(a);
    }
    auto parts = std::make_shared<GltfModelParts>();
    // Has to run while the model is still mutable; the next line puts it behind a pointer to
    // const.
    parts->pending = take_gltf_cpu_parts(*model);
    auto shared = std::make_shared<const gltf::GltfModel>(std::move(*model));
    for (std::uint32_t s = 0; s < shared->scenes.size(); ++s)
        context.add_labeled(fmt::format("Scene{}", s), Scene{shared, s, parts});
    for (std::size_t i = 0; i < clips.size(); ++i)
        context.add_labeled(fmt::format("Animation{}", clip_indices[i]), std::move(clips[i]));
    return GltfAsset{shared, parts};
}

namespace {
void add_parts(World& world, const gltf::GltfModel& model, GltfModelParts& parts) {
    // One file can be queued several times, since its scenes and its file asset share the parts:
    // with two scenes there are three entries, and the last two stop here.
    if (parts.added) return;
    parts.assets = add_gltf_parts(model, std::move(parts.pending), world.resource<Assets<Mesh>>(),
                                  world.resource<Assets<StandardMaterial>>(), world.resource<Assets<Image>>());
    parts.pending = {};
    parts.added = true;
}
}  // namespace

void add_loaded_gltf_parts(World& world) {
    std::vector<std::pair<std::shared_ptr<const gltf::GltfModel>, std::shared_ptr<GltfModelParts>>> todo;
    auto collect = [&](const auto& value) {
        // A scene without parts is left alone here; spawn_scene_roots makes them when it is first
        // asked for.
        if (value.model && value.parts && !value.parts->added) todo.emplace_back(value.model, value.parts);
    };
    if (const auto* scenes = world.get_resource<Assets<Scene>>())
        scenes->for_each([&](const Handle<Scene>&, const Scene& scene) { collect(scene); });
    if (const auto* files = world.get_resource<Assets<GltfAsset>>())
        files->for_each([&](const Handle<GltfAsset>&, const GltfAsset& file) { collect(file); });
    for (auto& [model, parts] : todo) add_parts(world, *model, *parts);
}

void spawn_scene_roots(World& world) {
    auto* scenes = world.get_resource<Assets<Scene>>();
    if (!scenes) return;
    struct Job {
        Entity root;
        Scene scene;
    };
    // Spawning creates entities and inserts components, so it waits until the walk over the
    // storage has ended.
    std::vector<Job> jobs;
    for (Entity e : world.storage<SceneRoot>().entities()) {
        // The instance component marks a root as done, whether its spawn succeeded or failed.
        if (world.has<GltfSceneInstance>(e)) continue;
        const Handle<Scene>& handle = world.get<SceneRoot>(e)->handle;
        Scene* scene = scenes->get_mut_untracked(handle);
        // Not loaded yet, or the placeholder: the root stays unmarked and is looked at again on
        // the next run.
        if (!scene || !scene->model) continue;
        if (!scene->parts) {
            // A scene put in the store by hand, not by the loader.
            scene->parts = std::make_shared<GltfModelParts>();
            scene->parts->pending = gltf_cpu_parts(*scene->model);
        }
        jobs.push_back({e, *scene});
    }
    for (const Job& job : jobs) {
        // Made on arrival, except for a scene put in the store by hand.
        if (!job.scene.parts->added) add_parts(world, *job.scene.model, *job.scene.parts);
        if (auto spawned = spawn_gltf_scene(world, job.root, *job.scene.model, job.scene.parts->assets, job.scene.index);
            !spawned) {
            log::error(LOG_TARGET, "Cannot spawn scene {}: {}", job.scene.index, spawned.error());
            world.insert(job.root, GltfSceneInstance{job.scene.index, {}});  // not tried again every frame
        }
    }
}

void GltfPlugin::build(App& app) const {
    auto* server = app.world().get_resource<AssetServer>();
    if (!server) throw EcsError("GltfPlugin needs AssetPlugin first");
    init_asset_store<Mesh>(app);
    init_asset_store<StandardMaterial>(app);
    init_asset_store<Image>(app);
    server->register_type<Scene>();
    server->register_type<AnimationClip>();
    server->register_loader<GltfAsset>({".glb", ".gltf"}, load_gltf_asset);
    // Running after the loads are applied lets a file's parts enter the stores in the frame it
    // arrives.
    app.add_systems(PreUpdate, system<add_loaded_gltf_parts>().after<apply_finished_loads>());
    // New nodes are in place before propagation, so they take part in it the same frame.
    app.add_systems(PostUpdate, system<spawn_scene_roots>().before(TransformSet::Propagate));
}

}  // namespace engine
