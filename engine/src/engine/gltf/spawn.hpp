#pragma once
// A loaded glTF model turned into engine assets and entities: meshes,
// materials and images go into their stores once; each spawn of a scene
// builds the node hierarchy as entities under a given parent, with the
// animation player on the animated root node.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/asset/assets.hpp"
#include "engine/core/result.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/gltf/gltf.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

// The handles of one model's parts, by the model's own indices.
struct GltfRenderAssets {
    std::vector<std::vector<Handle<Mesh>>> meshes;  // per mesh, per primitive
    std::vector<Handle<StandardMaterial>> materials;
    std::vector<Handle<Image>> textures;            // per GltfModel::textures entry
    Handle<StandardMaterial> default_material;      // for primitives without one
};

// glTF material -> standard material. MASK has no alpha test here: it is
// drawn blended, which keeps cut-outs see-through. Emissive and
// metallic-roughness textures have no slot yet: an emissive texture turns the
// emission off, the metallic and roughness factors apply alone.
StandardMaterial standard_material_from_gltf(const gltf::GltfMaterial& material, const GltfRenderAssets& assets);

// A model's meshes and images as engine values, before they go into stores.
struct GltfCpuParts {
    std::vector<std::vector<Mesh>> meshes;  // per mesh, per primitive, with their bounds
    std::vector<Image> images;              // per GltfModel::textures entry
};

// Copies the model's vertices and pixels into engine meshes and images.
GltfCpuParts gltf_cpu_parts(const gltf::GltfModel& model);
// The same, moving the vertices and pixels out of the model (the loader's
// way: the model keeps no second copy).
GltfCpuParts take_gltf_cpu_parts(gltf::GltfModel& model);

// Moves the parts into the stores and makes the model's materials.
GltfRenderAssets add_gltf_parts(const gltf::GltfModel& model, GltfCpuParts parts, Assets<Mesh>& meshes,
                                Assets<StandardMaterial>& materials, Assets<Image>& images);

GltfRenderAssets add_gltf_render_assets(const gltf::GltfModel& model, Assets<Mesh>& meshes,
                                        Assets<StandardMaterial>& materials, Assets<Image>& images);

// On a mesh entity of a skinned node: the joint entities of its skin, in the
// skin's order, and their inverse bind matrices, for the skinning pass.
struct SkinJoints {
    std::vector<Entity> joints;
    std::vector<glm::mat4> inverse_bind_matrices;
};

// On the root entity of every spawned scene instance: what it was made from.
struct GltfSceneInstance {
    std::uint32_t scene = 0;
    std::vector<Entity> nodes;  // by node index; placeholder for nodes outside the scene
};

// Spawns scene `scene` under `parent`: one entity per node with `Name`
// (node_name) and `Transform`; each primitive a child entity with `Mesh3d` and
// `MeshMaterial3d`; `SkinJoints` on the primitives of skinned nodes; an
// `AnimationPlayer` on the root node of each animated hierarchy when the
// model has animations. Returns the scene's root entities; `parent` gets
// `GltfSceneInstance`.
Result<std::vector<Entity>> spawn_gltf_scene(World& world, Entity parent, const gltf::GltfModel& model,
                                             const GltfRenderAssets& assets, std::uint32_t scene);

}  // namespace engine
