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
#include <vector>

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
    // A cascade with moving casters keeps its still ones in its layer: before the moving ones are drawn
    // over, the rectangles they cover are saved to `saved` (its regions per cascade), and the next frame
    // puts them back, so the still casters are drawn again only when they change (`still_drawn`, the
    // signature of what the layer holds under the saved rectangles), and no second map is held.
    std::array<std::uint64_t, gpu::shadow_cascades> still_drawn{};
    std::array<std::vector<VkBufferImageCopy>, gpu::shadow_cascades> saved_regions{};
    vk::Buffer saved;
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
// light as seen by `camera`, and fills `out` (out.params.x = 0 when no light casts shadows). `receivers`
// are the world bounding spheres of the draws that look shadows up: a cascade none of them reaches along
// the view is left empty (lit), since no pixel reads it.
void draw_directional_shadows(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const CameraItem& camera,
                              VkExtent2D extent, std::span<const ShadowCaster> casters,
                              std::span<const glm::vec4> receivers, VkDescriptorSet view_set,
                              std::uint32_t view_offset, gpu::ShadowUniforms& out);

// Texel rectangles of a `size`-texel layer, each grown to the union of those it overlaps, so that the
// result covers the same texels with no two overlapping.
struct TexelRect {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the end
};
std::vector<TexelRect> merge_texel_rects(std::vector<TexelRect> rects);

// The texels of a cascade's layer a caster's bounding sphere can reach, with a margin; empty when none.
TexelRect caster_texel_rect(const glm::mat4& cascade_view_proj, glm::vec4 sphere, std::uint32_t size);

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
