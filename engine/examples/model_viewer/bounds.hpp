#pragma once
// The extent of a model, for framing it.
#include <glm/vec3.hpp>

#include "engine/gltf/gltf.hpp"

namespace viewer {

// Model-space bounds of the model's meshes in its rest pose.
void model_bounds(const engine::gltf::GltfModel& model, glm::vec3& lo, glm::vec3& hi);

}  // namespace viewer
