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
    auto shared = std::make_shared<const gltf::GltfModel>(std::move(*model));
    for (std::uint32_t s = 0; s < shared->scenes.size(); ++s) context.add_labeled(fmt::format("Scene{}", s), Scene{shared, s});
    for (std::uint32_t a = 0; a < shared->animations.size(); ++a) {
        auto clip = clip_from_gltf(*shared, a);
        if (!clip) {
            log::error(LOG_TARGET, "{}: {}", context.path(), clip.error());
            continue;
        }
        context.add_labeled(fmt::format("Animation{}", a), std::move(*clip));
    }
    return GltfAsset{shared};
}

void spawn_scene_roots(World& world) {
    const auto* scenes = world.get_resource<Assets<Scene>>();
    if (!scenes) return;
    struct Job {
        Entity root;
        Scene scene;
    };
    std::vector<Job> jobs;
    for (Entity e : world.storage<SceneRoot>().entities()) {
        if (world.has<GltfSceneInstance>(e)) continue;
        const Scene* scene = scenes->get(world.get<SceneRoot>(e)->handle);
        if (scene && scene->model) jobs.push_back({e, *scene});
    }
    if (jobs.empty()) return;
    world.init_resource<GltfRenderCache>();
    world.init_resource<Assets<Mesh>>();
    world.init_resource<Assets<StandardMaterial>>();
    world.init_resource<Assets<Image>>();
    for (const Job& job : jobs) {
        auto& cache = world.resource<GltfRenderCache>().models;
        auto it = cache.find(job.scene.model.get());
        if (it == cache.end()) {
            GltfRenderAssets assets = add_gltf_render_assets(*job.scene.model, world.resource<Assets<Mesh>>(),
                                                             world.resource<Assets<StandardMaterial>>(),
                                                             world.resource<Assets<Image>>());
            it = cache.emplace(job.scene.model.get(), std::make_pair(job.scene.model, std::move(assets))).first;
        }
        const GltfRenderAssets assets = it->second.second;  // a copy: the world changes under the spawn
        if (auto spawned = spawn_gltf_scene(world, job.root, *job.scene.model, assets, job.scene.index); !spawned) {
            log::error(LOG_TARGET, "Cannot spawn scene {}: {}", job.scene.index, spawned.error());
            world.insert(job.root, GltfSceneInstance{job.scene.index, {}});  // not tried again every frame
        }
    }
}

void GltfPlugin::build(App& app) const {
    auto* server = app.world().get_resource<AssetServer>();
    if (!server) throw EcsError("GltfPlugin needs AssetPlugin first");
    server->register_type<Scene>();
    server->register_type<AnimationClip>();
    server->register_loader<GltfAsset>({".glb", ".gltf"}, load_gltf_asset);
    app.add_systems(PostUpdate, system<spawn_scene_roots>().before(TransformSet::Propagate));
}

}  // namespace engine
