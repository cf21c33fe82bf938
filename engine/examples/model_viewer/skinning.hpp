#pragma once
// CPU skinning for the viewer, a stand-in until the renderer skins on the GPU:
// each skinned primitive keeps a copy of its bind pose and is deformed from it
// after the pose has reached the world transforms.
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/gtc/type_precision.hpp>

#include "ecs/ecs.hpp"
#include "gltf/spawn.hpp"

namespace viewer {

struct CpuSkin {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
};

// Gives every skinned primitive entity drawing one of `assets`' meshes its bind-pose copy.
void attach_cpu_skins(engine::World& world, const engine::gltf::GltfModel& model, const engine::GltfRenderAssets& assets);

// A copy of `assets` whose skinned meshes are fresh copies, so that several
// instances of one model can stand in different poses.
engine::GltfRenderAssets with_own_skinned_meshes(const engine::gltf::GltfModel& model, const engine::GltfRenderAssets& assets,
                                                 engine::Assets<engine::Mesh>& meshes);

void skin_on_cpu(engine::World& world);

// Model-space bounds of the model's meshes in its rest pose.
void model_bounds(const engine::gltf::GltfModel& model, glm::vec3& lo, glm::vec3& hi);

}  // namespace viewer
