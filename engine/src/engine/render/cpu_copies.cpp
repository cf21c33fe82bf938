/*
 * Keeps mesh bounds in step with mesh data and frees CPU copies after their upload. Both functions
 * decide by asset version: one compares it with the version last seen in each slot, the other with
 * the version the renderer reports as uploaded.
 */
#include "engine/render/cpu_copies.hpp"

#include "engine/render/image.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

void update_mesh_bounds(std::optional<ResMut<Assets<Mesh>>> meshes, ResMut<MeshBoundsResource> seen_resource) {
    if (!meshes) return;
    Assets<Mesh>& store = meshes->bypass_change_detection();
    MeshBoundsResource* seen = &seen_resource.bypass_change_detection();
    std::vector<Handle<Mesh>> changed;
    store.for_each([&](const Handle<Mesh>& handle, const Mesh&) {
        if (handle.index >= seen->by_slot.size()) seen->by_slot.resize(handle.index + 1);
        MeshBoundsResource::Entry& entry = seen->by_slot[handle.index];
        const std::uint64_t version = store.version(handle);
        // The generation is compared as well, since a slot can be reused by another mesh whose
        // version says nothing about the old one.
        if (entry.generation == handle.generation && entry.version == version) return;
        entry = {handle.generation, version};
        changed.push_back(handle);
    });
    // Changed meshes are written only after the walk over the store has ended.
    for (const Handle<Mesh>& handle : changed) {
        Mesh& mesh = *store.get_mut_untracked(handle);
        // A mesh without positions keeps its present bounds; its version is already recorded, so
        // it is not looked at again until it changes.
        if (!mesh.positions.empty()) mesh.bounds = compute_mesh_bounds(mesh.positions);
    }
}

void release_uploaded_cpu_copies(World& world, const Renderer& renderer) {
    const UploadedAssets& uploaded = renderer.uploaded();
    if (auto* meshes = world.get_resource<Assets<Mesh>>()) {
        for (const auto& [handle, version] : uploaded.meshes) {
            // A different version means the data on the CPU is not what was uploaded, so it has to
            // stay.
            if (meshes->version(handle) != version) continue;
            Mesh& mesh = *meshes->get_mut_untracked(handle);
            if (mesh.cpu_copy == CpuCopy::Release) release_mesh_cpu_copy(mesh);
        }
    }
    if (auto* images = world.get_resource<Assets<Image>>()) {
        for (const auto& [handle, version] : uploaded.images) {
            if (images->version(handle) != version) continue;
            Image& image = *images->get_mut_untracked(handle);
            if (image.cpu_copy == CpuCopy::Release && !image.data.empty()) {
                // Swapping with an empty vector gives the memory back; clear() would keep the
                // capacity.
                std::vector<std::byte>().swap(image.data);
                image.pixels_released = true;
            }
        }
    }
}

}  // namespace engine
