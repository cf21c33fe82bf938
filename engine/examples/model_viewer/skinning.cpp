/*
 * Deforms skinned meshes on the CPU by rewriting the vertices of the mesh assets that entities
 * draw. A bind-pose copy is first attached to each matching entity, and each skinning pass then
 * computes positions and normals from that copy and the current joint transforms. Because the
 * result lands in the shared mesh store, two instances that use the same mesh handle would
 * overwrite each other. Instances that need separate poses therefore take their own mesh copies
 * before they are spawned and before the bind poses are attached. The rest-pose bounds are worked
 * out from the model alone and touch no world state.
 */
#include "skinning.hpp"

#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "render/components.hpp"
#include "scene/transform.hpp"

using namespace engine;

namespace viewer {

// Finds an entity's primitive by comparing its mesh handle with the handles in `assets`, so
// `assets` must be the set the entity was spawned from. Index m, p must mean the same primitive in
// `model` and `assets`. Entities that already have a `CpuSkin` are passed over, so a second call
// for another model leaves the earlier ones alone.
void attach_cpu_skins(World& world, const gltf::GltfModel& model, const GltfRenderAssets& assets) {
    std::vector<Entity> skinned = world.storage<SkinJoints>().entities();
    for (Entity e : skinned) {
        const Mesh3d* mesh3d = world.get<Mesh3d>(e);
        if (!mesh3d || world.has<CpuSkin>(e)) continue;
        for (std::size_t m = 0; m < assets.meshes.size() && m < model.meshes.size(); ++m)
            for (std::size_t p = 0; p < assets.meshes[m].size() && p < model.meshes[m].primitives.size(); ++p) {
                const gltf::GltfPrimitive& prim = model.meshes[m].primitives[p];
                if (assets.meshes[m][p] == mesh3d->handle && !prim.joints.empty())
                    world.insert(e, CpuSkin{prim.positions, prim.normals, prim.joints, prim.weights});
            }
    }
}

// Only the handles of primitives with joints are replaced; rigid meshes stay shared with `assets`.
// A handle whose mesh is not in the store is kept as it is.
GltfRenderAssets with_own_skinned_meshes(const gltf::GltfModel& model, const GltfRenderAssets& assets, Assets<Mesh>& meshes) {
    GltfRenderAssets own = assets;
    for (std::size_t m = 0; m < own.meshes.size() && m < model.meshes.size(); ++m)
        for (std::size_t p = 0; p < own.meshes[m].size() && p < model.meshes[m].primitives.size(); ++p)
            if (!model.meshes[m].primitives[p].joints.empty())
                if (const Mesh* mesh = meshes.get(own.meshes[m][p])) own.meshes[m][p] = meshes.add(Mesh(*mesh));
    return own;
}

// Has to run after the joints' `GlobalTransform`s are up to date, or the mesh shows an older pose.
void skin_on_cpu(World& world) {
    auto& meshes = world.resource<Assets<Mesh>>();
    for (Entity e : world.storage<CpuSkin>().entities()) {
        const CpuSkin& bind = *world.get<CpuSkin>(e);
        const SkinJoints* skin = world.get<SkinJoints>(e);
        const GlobalTransform* self = world.get<GlobalTransform>(e);
        const Mesh3d* mesh3d = world.get<Mesh3d>(e);
        if (!skin || !self || !mesh3d) continue;
        std::vector<glm::mat4> joint_matrices;
        // Joint matrices are in world space while vertices are stored in the mesh's own space.
        // Without this inverse the entity's own transform would be baked into the vertices.
        const glm::mat4 to_mesh = glm::inverse(self->matrix);
        for (std::size_t j = 0; j < skin->joints.size(); ++j) {
            const GlobalTransform* joint = world.get<GlobalTransform>(skin->joints[j]);
            // A joint without a transform still pushes a matrix, the identity, because vertices
            // refer to joints by index and a gap would shift all later ones.
            joint_matrices.push_back(joint ? to_mesh * joint->matrix * skin->inverse_bind_matrices[j] : glm::mat4(1.0f));
        }
        Mesh* mesh = meshes.get_mut(mesh3d->handle);
        if (!mesh) continue;
        for (std::size_t v = 0; v < bind.positions.size() && v < mesh->positions.size(); ++v) {
            glm::mat4 m(0.0f);
            // Blends up to four joint matrices by weight: weights 0.75 and 0.25 give 0.75 * A +
            // 0.25 * B. Indices outside the joint list add nothing.
            for (int k = 0; k < 4; ++k)
                if (v < bind.joints.size() && bind.joints[v][k] < joint_matrices.size())
                    m += joint_matrices[bind.joints[v][k]] * bind.weights[v][k];
            // Reads the bind pose and writes the mesh, so deformation does not pile up from one
            // call to the next.
            mesh->positions[v] = glm::vec3(m * glm::vec4(bind.positions[v], 1.0f));
            // The zero w keeps joint translation out of the normal, and blending can change its
            // length, hence the normalize.
            if (v < bind.normals.size() && v < mesh->normals.size())
                mesh->normals[v] = glm::normalize(glm::vec3(m * glm::vec4(bind.normals[v], 0.0f)));
        }
    }
}

void model_bounds(const gltf::GltfModel& model, glm::vec3& lo, glm::vec3& hi) {
    // Starts with an inverted box, so the first vertex sets both corners.
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = -lo;
    for (std::uint32_t n = 0; n < model.nodes.size(); ++n) {
        if (!model.nodes[n].mesh) continue;
        glm::mat4 world = gltf::node_local_matrix(model.nodes[n]);
        // Climbs to the root, multiplying each parent on the left so that the node's own matrix is
        // applied to the vertex first.
        for (auto p = model.nodes[n].parent; p; p = model.nodes[*p].parent) world = gltf::node_local_matrix(model.nodes[*p]) * world;
        for (const gltf::GltfPrimitive& prim : model.meshes[*model.nodes[n].mesh].primitives)
            for (const glm::vec3& v : prim.positions) {
                const glm::vec3 w = glm::vec3(world * glm::vec4(v, 1.0f));
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
    }
    // The box is still inverted when no vertex was met; it then collapses to a point at the
    // origin.
    if (lo.x > hi.x) lo = hi = glm::vec3(0.0f);
}

}  // namespace viewer
