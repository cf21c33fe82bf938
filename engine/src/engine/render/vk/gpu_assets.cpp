// GPU copies of meshes and images: uploaded when their store entry changes,
// released (after the frames that may use them) when it goes away.
#include "engine/log/log.hpp"
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <cstring>

namespace engine {
namespace {

// Mirrors the CPU-side mesh and image stores into Vulkan buffers and textures, and builds the
// colour and depth attachments that scenes are drawn into. sync_assets drives the work: it drops
// stale entries, then records copies into the caller's command buffer for whatever changed, and
// gpu_mesh and gpu_image look the results up by handle. Entries sit in arrays indexed by handle
// slot, and a stored generation and version tell whether an entry still matches its asset.
// Resources the GPU may still use go onto the current frame's deletion queue instead of being
// destroyed on the spot. Sync has to be recorded before the draws that read the new data, and
// outside a render pass, since it issues copies and clears.
constexpr const char* target = "engine::render";

// Used both to create a texture and, in sync_assets, to decide whether an existing render target
// still has the right format, so the two always agree.
VkFormat vk_format(ImageFormat format) {
    switch (format) {
        case ImageFormat::Rgba8Srgb: return VK_FORMAT_R8G8B8A8_SRGB;
        case ImageFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
        case ImageFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    }
    // Reached only by a value outside the enum; each listed format returns from the switch.
    return VK_FORMAT_R8G8B8A8_SRGB;
}

VkSamplerAddressMode vk_address(AddressMode mode) {
    switch (mode) {
        case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter vk_filter(FilterMode mode) { return mode == FilterMode::Nearest ? VK_FILTER_NEAREST : VK_FILTER_LINEAR; }

// Packs the separate attribute arrays into one vertex per position. Any stream that is present is
// indexed by position, so it must be at least as long as positions; upload_mesh runs validate_mesh
// before getting here. Missing streams become zeros, which lets every mesh share one vertex
// layout.
std::vector<gpu::Vertex> interleave(const Mesh& mesh) {
    std::vector<gpu::Vertex> out(mesh.positions.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        gpu::Vertex& v = out[i];
        std::memcpy(v.position, &mesh.positions[i], sizeof(v.position));
        if (!mesh.normals.empty()) std::memcpy(v.normal, &mesh.normals[i], sizeof(v.normal));
        else std::memset(v.normal, 0, sizeof(v.normal));
        if (!mesh.uvs.empty()) std::memcpy(v.uv, &mesh.uvs[i], sizeof(v.uv));
        else std::memset(v.uv, 0, sizeof(v.uv));
        if (!mesh.tangents.empty()) std::memcpy(v.tangent, &mesh.tangents[i], sizeof(v.tangent));
        else std::memset(v.tangent, 0, sizeof(v.tangent));
        // Weights are read whenever joint indices exist, without a check of their own, so the two
        // arrays must come as a pair.
        if (!mesh.joint_indices.empty()) {
            std::memcpy(v.joints, &mesh.joint_indices[i], sizeof(v.joints));
            std::memcpy(v.weights, &mesh.joint_weights[i], sizeof(v.weights));
        } else {
            std::memset(v.joints, 0, sizeof(v.joints));
            std::memset(v.weights, 0, sizeof(v.weights));
        }
    }
    return out;
}

}  // namespace

// Returns a shared sampler for each distinct descriptor, found by a linear search and created on
// first use. Images hold only a borrowed handle, which is why destroy_image leaves the sampler
// alone.
VkSampler Renderer::State::sampler_for(const SamplerDescriptor& d) {
    for (const auto& [descriptor, sampler] : samplers)
        if (descriptor == d) return sampler;
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = vk_filter(d.mag_filter);
    info.minFilter = vk_filter(d.min_filter);
    info.mipmapMode = d.mipmap_filter == FilterMode::Nearest ? VK_SAMPLER_MIPMAP_MODE_NEAREST : VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = vk_address(d.address_u);
    info.addressModeV = vk_address(d.address_v);
    info.addressModeW = vk_address(d.address_w);
    info.minLod = d.lod_min_clamp;
    info.maxLod = d.lod_max_clamp;
    VkPhysicalDeviceFeatures features;
    vkGetPhysicalDeviceFeatures(device->physical, &features);
    // A clamp of 1 means no anisotropic filtering, so the feature stays off. Higher requests are
    // cut to the device limit: 16 asked on a device that allows 8 gives 8.
    if (d.anisotropy_clamp > 1 && features.samplerAnisotropy) {
        info.anisotropyEnable = VK_TRUE;
        info.maxAnisotropy = std::min<float>(d.anisotropy_clamp, device->properties.limits.maxSamplerAnisotropy);
    }
    VkSampler sampler;
    VELMORIN_VK(vkCreateSampler(vk_device(), &info, nullptr, &sampler));
    samplers.emplace_back(d, sampler);
    return sampler;
}

// Copies the buffer handles into the queued deletion, because the entry is reset at once and may
// be refilled before the deletion runs. The reset also clears version and generation, so callers
// that keep the slot must set them again.
void Renderer::State::destroy_mesh(GpuMesh& gpu) {
    auto vertices = gpu.vertices, indices = gpu.indices;
    frame().deletions.push([this, vertices, indices]() mutable {
        vk::destroy_buffer(*device, *allocator, vertices);
        vk::destroy_buffer(*device, *allocator, indices);
    });
    gpu = GpuMesh{};
}

void Renderer::State::destroy_image(GpuImage& gpu) {
    auto texture = gpu.texture;
    frame().deletions.push([this, texture]() mutable { vk::destroy_texture(*device, *allocator, texture); });
    gpu = GpuImage{};
}

// Takes the textures out of their slots and queues one deletion for all of them. Empty slots are
// accepted and skipped, so callers need not check which attachments exist.
void Renderer::State::defer_destroy(std::initializer_list<vk::Texture*> textures) {
    std::vector<vk::Texture> doomed;
    for (vk::Texture* texture : textures) {
        if (texture->image) doomed.push_back(*texture);
        *texture = {};
    }
    if (doomed.empty()) return;
    frame().deletions.push([this, doomed]() mutable {
        for (vk::Texture& texture : doomed) vk::destroy_texture(*device, *allocator, texture);
    });
}

// Drops the multisampled pair along with the single-sample one and resets the remaining fields,
// including the tracked layout.
void Renderer::State::destroy_target(SceneTarget& t) {
    defer_destroy({&t.color, &t.depth, &t.msaa_color, &t.msaa_depth});
    t = SceneTarget{};
}

// A colour and a depth attachment of one size and sample count; neither when one cannot be made.
bool Renderer::State::make_attachments(VkExtent2D extent, VkImageUsageFlags color_usage, VkImageUsageFlags depth_usage,
                                       VkSampleCountFlagBits samples, vk::Texture& color_out, vk::Texture& depth_out) {
    auto color = vk::create_texture(*device, *allocator, extent, hdr_format, color_usage, samples);
    auto depth = vk::create_texture(*device, *allocator, extent, depth_format, depth_usage, samples);
    // Either creation may fail alone, so the one that succeeded is freed here. It can go
    // immediately because no command refers to it yet, and the output parameters are left
    // untouched.
    if (!color || !depth) {
        log::error(target, "cannot make a {}x{} target of {} samples: {}", extent.width, extent.height, int(samples),
                   !color ? color.error() : depth.error());
        if (color) vk::destroy_texture(*device, *allocator, *color);
        if (depth) vk::destroy_texture(*device, *allocator, *depth);
        return false;
    }
    color_out = *color;
    depth_out = *depth;
    return true;
}

bool Renderer::State::ensure_msaa_target(SceneTarget& t, VkExtent2D extent, std::uint8_t samples) {
    // Vulkan's sample count bits have the same value as the count they name, so 4 becomes
    // VK_SAMPLE_COUNT_4_BIT. The argument must therefore be a power of two that Vulkan defines.
    const auto count = static_cast<VkSampleCountFlagBits>(samples);
    if (t.msaa_color.image && t.msaa_color.samples == count && t.msaa_color.extent.width == extent.width &&
        t.msaa_color.extent.height == extent.height)
        return true;
    // Both slots are emptied before the new pair is made, so after a failure they stay empty and
    // the next call tries again.
    defer_destroy({&t.msaa_color, &t.msaa_depth});
    // Transient usage permits only attachment use, so these images cannot be sampled or copied
    // from; the result has to be resolved into another image.
    return make_attachments(extent, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT,
                            VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT, count,
                            t.msaa_color, t.msaa_depth);
}

// Keeps the target when the size matches and otherwise rebuilds it. A resize goes through
// destroy_target, which also drops the multisampled pair, so call ensure_msaa_target after this,
// not before.
bool Renderer::State::ensure_target(SceneTarget& t, VkExtent2D extent) {
    if (t.color.image && t.color.extent.width == extent.width && t.color.extent.height == extent.height) return true;
    if (t.color.image) destroy_target(t);
    if (!make_attachments(extent,
                          VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                          VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_SAMPLE_COUNT_1_BIT, t.color, t.depth))
        return false;
    // A new image has no defined contents or layout, so the tracked layout must restart here or
    // the next transition would name the wrong old layout.
    t.color_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return true;
}

// Creates the texture and records its fill into cmd, leaving it ready for sampling in fragment
// shaders. Size checks and texture creation come before the old texture is released, so a failure
// in those steps leaves the entry as it was.
bool Renderer::State::upload_image(VkCommandBuffer cmd, GpuImage& gpu, const Image& image) {
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        log::error(target, "image of {}x{} pixels cannot be made", image.width, image.height);
        return false;
    }
    // The first factor is widened so the product is computed in size_t. A 256x128 image at 4 bytes
    // per pixel must hold exactly 131072 bytes; the copy below reads that many, so a shorter array
    // would be overrun.
    const std::size_t expected = std::size_t(image.width) * image.height * bytes_per_pixel(image.format);
    // Render targets skip the size check because their data is never read; they are cleared
    // instead.
    if (!image.render_target && image.data.size() != expected) {
        log::error(target, "image of {}x{} holds {} bytes, {} expected", image.width, image.height, image.data.size(),
                   expected);
        return false;
    }
    VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (image.render_target) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    auto texture = vk::create_texture(*device, *allocator, {image.width, image.height}, vk_format(image.format), usage);
    if (!texture) {
        log::error(target, "cannot make an image: {}", texture.error());
        return false;
    }
    if (gpu.texture.image) destroy_image(gpu);
    gpu.texture = *texture;
    gpu.sampler = sampler_for(image.sampler);
    gpu.render_target = image.render_target;
    // The old layout is undefined and there is no source stage, since a new image has no contents
    // to keep and no earlier work to wait for.
    vk::image_barrier(cmd, {gpu.texture.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                            VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT});
    if (image.render_target) {
        // Sampled before any camera drew into it, it shows transparent black.
        VkClearColorValue clear{};
        VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdClearColorImage(cmd, gpu.texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
    } else {
        auto staging = vk::create_buffer(*device, *allocator, expected, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                         vk::MemoryUsage::Staging);
        if (!staging) {
            log::error(target, "cannot make a staging buffer: {}", staging.error());
            return false;
        }
        std::memcpy(staging->allocation.mapped, image.data.data(), expected);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {image.width, image.height, 1};
        vkCmdCopyBufferToImage(cmd, staging->buffer, gpu.texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        // The copy runs only when cmd executes, so the staging buffer has to outlive this function
        // and is released through the frame's deletion queue.
        auto buffer = *staging;
        frame().deletions.push([this, buffer]() mutable { vk::destroy_buffer(*device, *allocator, buffer); });
    }
    // Makes the clear or copy visible to fragment shader sampling only. Reading the image from
    // another shader stage would need that stage added here.
    vk::image_barrier(cmd, {gpu.texture.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_TRANSFER_BIT,
                            VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT});
    gpu.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    ++stats.uploads;
    return true;
}

namespace {

// Creates `buffer` holding `bytes`, written in place or through a staging copy.
bool upload_buffer(Renderer::State& s, VkCommandBuffer cmd, vk::Buffer& buffer, const void* bytes, VkDeviceSize size,
                   VkBufferUsageFlags usage) {
    // The transfer destination usage is always requested, because whether the memory turns out to
    // be mapped is known only after creation.
    auto made = vk::create_buffer(*s.device, *s.allocator, size, usage | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                  vk::MemoryUsage::GpuOnly);
    if (!made) {
        log::error(target, "cannot make a mesh buffer: {}", made.error());
        return false;
    }
    buffer = *made;
    // With mapped device memory the bytes are written directly, so no staging buffer is made and
    // no command is recorded.
    if (s.allocator->gpu_memory_is_mappable() && buffer.allocation.mapped) {
        std::memcpy(buffer.allocation.mapped, bytes, size);
        return true;
    }
    auto staging = vk::create_buffer(*s.device, *s.allocator, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, vk::MemoryUsage::Staging);
    if (!staging) {
        log::error(target, "cannot make a staging buffer: {}", staging.error());
        // Destroyed directly, not queued, because no command uses the buffer yet.
        vk::destroy_buffer(*s.device, *s.allocator, buffer);
        return false;
    }
    std::memcpy(staging->allocation.mapped, bytes, size);
    VkBufferCopy region{0, 0, size};
    vkCmdCopyBuffer(cmd, staging->buffer, buffer.buffer, 1, &region);
    auto copy = *staging;
    s.frame().deletions.push([&s, copy]() mutable { vk::destroy_buffer(*s.device, *s.allocator, copy); });
    return true;
}

// Validates the mesh, adds tangents where they can be derived, then uploads interleaved vertices
// and optional indices. An invalid mesh is rejected before the entry is touched.
bool upload_mesh(Renderer::State& s, VkCommandBuffer cmd, GpuMesh& gpu, const Mesh& source) {
    if (const std::string problem = validate_mesh(source); !problem.empty()) {
        log::error(target, "mesh not drawn: {}", problem);
        return false;
    }
    const Mesh* mesh = &source;
    Mesh with_tangents;
    // Tangents follow the direction of the texture coordinates across each triangle, so they are
    // generated only for triangle lists with both uvs and normals. The source is const, so the
    // work happens on a full copy, and mesh points to whichever version is uploaded.
    if (source.tangents.empty() && source.topology == PrimitiveTopology::TriangleList && !source.uvs.empty() &&
        !source.normals.empty()) {
        with_tangents = source;
        generate_tangents(with_tangents);
        mesh = &with_tangents;
    }
    if (gpu.vertices.buffer) s.destroy_mesh(gpu);
    gpu.topology = mesh->topology;
    gpu.indexed = !mesh->indices.empty();
    // The number of elements to draw: a cube with 24 vertices and 36 indices gives 36, while the
    // same mesh without indices gives 24.
    gpu.count = static_cast<std::uint32_t>(gpu.indexed ? mesh->indices.size() : mesh->positions.size());
    // Bounds are zeroed first so that the early return for an empty mesh does not leave those of
    // the previous upload.
    gpu.bounds_min = glm::vec3(0.0f);
    gpu.bounds_max = glm::vec3(0.0f);
    if (mesh->positions.empty()) return true;  // an empty line list draws nothing
    // From the vertices at hand: the stored bounds may lag a change made late in the frame.
    const MeshBounds bounds = compute_mesh_bounds(source.positions);
    gpu.bounds_min = bounds.min;
    gpu.bounds_max = bounds.max;
    const auto vertices = interleave(*mesh);
    if (!upload_buffer(s, cmd, gpu.vertices, vertices.data(), vertices.size() * sizeof(gpu::Vertex),
                       VK_BUFFER_USAGE_VERTEX_BUFFER_BIT))
        return false;
    if (gpu.indexed && !upload_buffer(s, cmd, gpu.indices, mesh->indices.data(),
                                      mesh->indices.size() * sizeof(std::uint32_t), VK_BUFFER_USAGE_INDEX_BUFFER_BIT)) {
        // The vertex copy may already be recorded in cmd, so the vertex buffer goes through the
        // deferred path, unlike the direct destroy inside upload_buffer.
        s.destroy_mesh(gpu);
        return false;
    }
    ++s.stats.uploads;
    return true;
}

}  // namespace

// Returns null for a slot never synced, an entry that was released, or a handle of another
// generation. The pointer goes into an array that sync_assets may grow, so do not keep it across a
// sync.
const GpuMesh* Renderer::State::gpu_mesh(Handle<Mesh> handle) const {
    if (handle.index >= meshes.size()) return nullptr;
    const GpuMesh& gpu = meshes[handle.index];
    return gpu.version && gpu.generation == handle.generation ? &gpu : nullptr;
}

const GpuImage* Renderer::State::gpu_image(Handle<Image> handle) const {
    if (handle.index >= images.size()) return nullptr;
    const GpuImage& gpu = images[handle.index];
    // Tests the texture where gpu_mesh tests the version, because an image that failed to upload
    // still records a version.
    return gpu.texture.image && gpu.generation == handle.generation ? &gpu : nullptr;
}

void Renderer::State::sync_assets(VkCommandBuffer cmd, const RenderAssets& assets) {
    // Entries whose asset is gone (or whose slot was reused) are released first.
    for (std::uint32_t i = 0; i < meshes.size(); ++i)
        if (meshes[i].version && !assets.meshes.contains({i, meshes[i].generation})) destroy_mesh(meshes[i]);
    for (std::uint32_t i = 0; i < images.size(); ++i)
        if (images[i].texture.image && !assets.images.contains({i, images[i].generation})) destroy_image(images[i]);
    // Scene targets are keyed by image slot. This must follow the image loop, which empties the
    // textures this test looks at. A target whose image was merely replaced stays, and
    // ensure_target rebuilds it if the size differs.
    for (auto it = image_targets.begin(); it != image_targets.end();) {
        if (it->first >= images.size() || !images[it->first].texture.image) {
            destroy_target(it->second);
            it = image_targets.erase(it);
        } else {
            ++it;
        }
    }

    bool copied = false;
    // Everything in the stores goes up as soon as it is added or changed, so a
    // first draw never waits for a copy.
    auto sync_image = [&](const Handle<Image>& handle, const Image& image) {
        // The array grows before the reference below is taken, since a resize can move every
        // entry.
        if (handle.index >= images.size()) images.resize(handle.index + 1);
        GpuImage& gpu = images[handle.index];
        const std::uint64_t version = assets.images.version(handle);
        // Version 0 marks an entry that holds nothing, so it never counts as up to date.
        if (gpu.version != 0 && gpu.generation == handle.generation && gpu.version == version) return;
        // A render target changes only when its size or format does; its
        // pixels belong to the cameras drawing into it.
        if (gpu.texture.image && gpu.generation == handle.generation && gpu.render_target && image.render_target &&
            gpu.texture.extent.width == image.width && gpu.texture.extent.height == image.height &&
            gpu.texture.format == vk_format(image.format)) {
            // Only the version is recorded. Uploading again would clear the image and lose what
            // the cameras drew.
            gpu.version = version;
            return;
        }
        if (gpu.texture.image) destroy_image(gpu);
        // A failed upload is remembered too, so it is logged once, not every frame.
        if (upload_image(cmd, gpu, image)) {
            copied = true;
            // Render targets are left out of the uploaded list because no pixels of theirs were
            // copied.
            if (!image.render_target) uploaded.images.emplace_back(handle, version);
        }
        // Set after the upload, because destroy_image resets the whole entry, these two fields
        // included.
        gpu.generation = handle.generation;
        gpu.version = version;
    };
    assets.images.for_each(sync_image);
    assets.meshes.for_each([&](const Handle<Mesh>& handle, const Mesh& mesh) {
        if (handle.index >= meshes.size()) meshes.resize(handle.index + 1);
        GpuMesh& gpu = meshes[handle.index];
        const std::uint64_t version = assets.meshes.version(handle);
        if (gpu.generation == handle.generation && gpu.version == version) return;
        if (gpu.version) destroy_mesh(gpu);
        if (upload_mesh(*this, cmd, gpu, mesh)) {
            copied = true;
            uploaded.meshes.emplace_back(handle, version);
        } else {
            // Clears whatever a failed upload left behind. The version stored below then stops a
            // retry until the mesh changes, and gpu_mesh returns this blank entry instead of null.
            gpu = GpuMesh{};
        }
        gpu.generation = handle.generation;
        gpu.version = version;
    });
    // One barrier covers all buffers copied in this pass; without it a draw could fetch vertices
    // or indices before the copies finish. Images do not depend on it, as upload_image records its
    // own transitions.
    if (copied) {
        vk::memory_barrier(cmd, VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT,
                           VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_INDEX_READ_BIT);
    }
}

// Handles paired with the version that was uploaded; sync_assets only appends to these lists.
const UploadedAssets& Renderer::uploaded() const { return state_->uploaded; }

std::uint64_t Renderer::device_bytes_in_use() const { return state_->allocator->stats().used; }

}  // namespace engine
