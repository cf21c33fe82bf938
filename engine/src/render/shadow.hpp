#pragma once
// The directional light's cascaded shadow maps: drawn for each camera before its pass, sampled by the
// standard fragment stage through binding 3 of the view set.
#include "render/memory.hpp"
#include "render/renderer.hpp"
#include "render/shadow_types.hpp"

#include <vulkan/vulkan.h>

#include <span>

namespace engine {

struct GpuMesh;

struct ShadowState {
    vk::Texture map;  // depth, one array layer per cascade
    VkImageView array_view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;  // comparison sampler
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// A mesh drawn into the shadow map: its instance is already in the frame's instance buffer.
struct ShadowCaster {
    const GpuMesh* mesh = nullptr;
    std::uint32_t instance = 0;
};

void init_shadows(Renderer::State& s);
void destroy_shadows(Renderer::State& s);

// What binding 3 of the view set points at; readable by the fragment stage whenever a camera draws.
VkImageView shadow_map_view(const Renderer::State& s);
VkSampler shadow_map_sampler(const Renderer::State& s);

// Outside any rendering pass: draws `casters` into the cascades of the frame's first shadowed directional
// light as seen by `camera`, and fills `out` (out.params.x = 0 when no light casts shadows).
void draw_directional_shadows(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const CameraItem& camera,
                              VkExtent2D extent, std::span<const ShadowCaster> casters, VkDescriptorSet view_set,
                              std::uint32_t view_offset, gpu::ShadowUniforms& out);

}  // namespace engine
