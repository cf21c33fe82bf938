#pragma once
// glTF files through the asset server: "model.glb" loads the import as a
// whole; "model.glb#Scene0" and "model.glb#Animation3" are its labelled parts.
// An entity with `SceneRoot` gets the scene spawned below it once the scene
// has loaded (so possibly some frames after it was asked for).
//
// The loader turns the model into engine meshes and images off the frame; in
// the frame the file arrives they go into their stores (and so to the GPU),
// with the model's materials. Every scene of the file shares them: they live
// as long as a scene, the file's asset or a spawned mesh holds them.
#include <cstdint>
#include <map>
#include <memory>

#include "engine/animation/clip.hpp"
#include "engine/asset/assets.hpp"
#include "engine/core/result.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/gltf/gltf.hpp"
#include "engine/gltf/spawn.hpp"

namespace engine {

class App;
class LoadContext;

// A model's render assets: the loader's CPU parts until they are added,
// then the handles (strong) of what they became.
struct GltfModelParts {
    GltfCpuParts pending;
    GltfRenderAssets assets;
    bool added = false;
};

struct GltfAsset {
    std::shared_ptr<const gltf::GltfModel> model;
    std::shared_ptr<GltfModelParts> parts;
};

// One scene of a model; the placeholder has no model.
struct Scene {
    std::shared_ptr<const gltf::GltfModel> model;
    std::uint32_t index = 0;
    std::shared_ptr<GltfModelParts> parts;
};

struct SceneRoot {
    Handle<Scene> handle;
    bool operator==(const SceneRoot&) const = default;
};

// The loader: the model, plus "Scene<i>" and "Animation<i>" sub-assets. An
// animation that cannot become a clip is left out (its label then fails).
Result<GltfAsset> load_gltf_asset(std::span<const std::byte> bytes, LoadContext& context);

// Pre-update, once loads are applied: puts the parts of newly loaded models
// into the stores.
void add_loaded_gltf_parts(World& world);

// Post-update, before transforms propagate: spawns loaded scenes under their
// `SceneRoot` entities that have no instance yet. Spawning converts nothing.
void spawn_scene_roots(World& world);

// Needs AssetPlugin first; registers the loader for ".glb" and ".gltf".
struct GltfPlugin {
    void build(App& app) const;
};

}  // namespace engine
