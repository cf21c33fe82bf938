#pragma once
// glTF files through the asset server: "model.glb" loads the import as a
// whole; "model.glb#Scene0" and "model.glb#Animation3" are its labelled parts.
// An entity with `SceneRoot` gets the scene spawned below it once the scene
// has loaded (so possibly some frames after it was asked for).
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

struct GltfAsset {
    std::shared_ptr<const gltf::GltfModel> model;
};

// One scene of a model; the placeholder has no model.
struct Scene {
    std::shared_ptr<const gltf::GltfModel> model;
    std::uint32_t index = 0;
};

struct SceneRoot {
    Handle<Scene> handle;
    bool operator==(const SceneRoot&) const = default;
};

// The engine assets made from each model, made once on its first spawn and
// shared by every instance.
struct GltfRenderCache {
    std::map<const gltf::GltfModel*, std::pair<std::shared_ptr<const gltf::GltfModel>, GltfRenderAssets>> models;
};

// The loader: the model, plus "Scene<i>" and "Animation<i>" sub-assets. An
// animation that cannot become a clip is left out (its label then fails).
Result<GltfAsset> load_gltf_asset(std::span<const std::byte> bytes, LoadContext& context);

// Post-update, before transforms propagate: spawns loaded scenes under their
// `SceneRoot` entities that have no instance yet.
void spawn_scene_roots(World& world);

// Needs AssetPlugin first; registers the loader for ".glb" and ".gltf".
struct GltfPlugin {
    void build(App& app) const;
};

}  // namespace engine
