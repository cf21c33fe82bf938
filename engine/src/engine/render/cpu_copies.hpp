#pragma once
// The CPU side of meshes and images once the GPU has them: bounds worked out
// once per change, vertex and pixel data dropped where nothing reads it again.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

class Renderer;

// Which version of each mesh slot has its bounds. A resource, so that the
// plugins that need bounds (render, picking) may each add the system.
struct MeshBoundsResource {
    struct Entry {
        std::uint32_t generation = 0;
        std::uint64_t version = 0;
    };
    std::vector<Entry> by_slot;
};

// Post-update: bounds for every mesh added or changed since the last run.
void update_mesh_bounds(std::optional<ResMut<Assets<Mesh>>> meshes, ResMut<MeshBoundsResource> seen);

// After a frame: drops the CPU data of what it uploaded, unless the asset
// keeps it or changed again since.
void release_uploaded_cpu_copies(World& world, const Renderer& renderer);

}  // namespace engine
