#pragma once
// The directional light's cascaded shadow maps: drawn for each camera before its pass, sampled by the
// standard fragment stage through binding 3 of the view set.
#include "engine/render/vk/memory.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/vk/shadow_types.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <span>

#include <vulkan/vulkan.h>

namespace engine {

struct GpuMesh;

struct ShadowState {
    vk::Texture map;  // depth, one array layer per cascade; `map.view` is the 2D array view the shaders sample
    std::array<VkImageView, gpu::shadow_cascades> layer_views{};  // one attachment view per cascade
    std::uint32_t size = 0;                                       // texels per side
    VkSampler sampler = VK_NULL_HANDLE;                           // comparison sampler
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // Signature of what each layer holds (its light box and casters; 0: unknown). A cascade whose
    // signature is unchanged keeps its layer from an earlier frame.
    std::array<std::uint64_t, gpu::shadow_cascades> drawn{};
    // The still casters of each cascade with moving ones, alone: copied into the map before the moving
    // casters are drawn over it, so the still ones are drawn again only when they change. Made on first need.
    vk::Texture still_map;
    std::array<VkImageView, gpu::shadow_cascades> still_layer_views{};
    std::array<std::uint64_t, gpu::shadow_cascades> still_drawn{};
    VkImageLayout still_layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// A mesh drawn into the shadow map: its instance is already in the frame's instance buffer.
struct ShadowCaster {
    const GpuMesh* mesh = nullptr;
    std::uint32_t instance = 0;
    glm::vec4 sphere{0.0f, 0.0f, 0.0f, -1.0f};  // world bounding sphere; a negative radius: always drawn
    std::uint64_t signature = 0;                 // `caster_signature`
    bool moving = false;                         // skinned: its pose changes from frame to frame
};

// What a caster puts into a map: its mesh as uploaded, its placement and its pose. Equal signatures draw
// equal depths.
std::uint64_t caster_signature(const GpuMesh& mesh, const glm::mat4& world, std::span<const glm::mat4> joints);

void init_shadows(Renderer::State& s);
void destroy_shadows(Renderer::State& s);

// Makes the map `size` texels square (clamped to what the device allows) if it is not; once a frame, before
// the view set is written.
void ensure_shadow_map(Renderer::State& s, VkCommandBuffer cmd, std::uint32_t size);

// What binding 3 of the view set points at; readable by the fragment stage whenever a camera draws.
VkImageView shadow_map_view(const Renderer::State& s);
VkSampler shadow_map_sampler(const Renderer::State& s);

// Outside any rendering pass: draws `casters` into the cascades of the frame's first shadowed directional
// light as seen by `camera`, and fills `out` (out.params.x = 0 when no light casts shadows).
void draw_directional_shadows(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const CameraItem& camera,
                              VkExtent2D extent, std::span<const ShadowCaster> casters, VkDescriptorSet view_set,
                              std::uint32_t view_offset, gpu::ShadowUniforms& out);

// The cascade fitting, free of any GPU state.

// Distances along the camera's forward that cascade `index` covers: from the previous far bound less its
// overlap share (the first from `minimum_distance`) to its own far bound.
struct CascadeRange {
    float near = 0.0f, far = 0.0f;
};
CascadeRange cascade_range(const CascadeShadowConfig& config, std::uint32_t index);

// World-space corners of the camera frustum between the view distances `near` and `far`.
std::array<glm::vec3, 8> frustum_slice_corners(const glm::mat4& camera_world, const glm::mat4& projection, float near,
                                               float far);

struct CascadeFit {
    glm::mat4 view_proj{1.0f};  // world to light clip space: x, y in -1..1, depth 1 nearest the light, 0 farthest
    float texel = 0.0f;         // world size of one texel
    CascadeRange range;
};

// Light boxes around bounding spheres of the slices, snapped to whole texels, their near planes pulled
// back towards the light by `near_extension` world units to take in casters outside the slice.
std::array<CascadeFit, gpu::shadow_cascades> fit_cascades(const CascadeShadowConfig& config, glm::vec3 light_direction,
                                                          const glm::mat4& camera_world, const glm::mat4& projection,
                                                          std::uint32_t map_size, float near_extension = 100.0f);

}  // namespace engine
