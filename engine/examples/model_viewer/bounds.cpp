/*
 * Carries each mesh vertex through its node's chain of local matrices and widens one min/max box
 * around the results.
 */
#include "bounds.hpp"

#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>


using namespace engine;

namespace viewer {

void model_bounds(const gltf::GltfModel& model, glm::vec3& lo, glm::vec3& hi) {
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = -lo;
    for (std::uint32_t n = 0; n < model.nodes.size(); ++n) {
        if (!model.nodes[n].mesh) continue;
        glm::mat4 world = gltf::node_local_matrix(model.nodes[n]);
        // Each ancestor multiplies on the left, so a vertex passes through its own node first and
        // the topmost parent last.
        for (auto p = model.nodes[n].parent; p; p = model.nodes[*p].parent) world = gltf::node_local_matrix(model.nodes[*p]) * world;
        for (const gltf::GltfPrimitive& prim : model.meshes[*model.nodes[n].mesh].primitives)
            for (const glm::vec3& v : prim.positions) {
                const glm::vec3 w = glm::vec3(world * glm::vec4(v, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
    }
    // Without a single vertex lo.x is still the float maximum, so the box becomes a point at the
    // origin.
    if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
}

}  // namespace viewer
