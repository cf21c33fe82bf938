/*
 * Fulfils the shadow interface without rendering a depth map: the shadow binding gets the
 * renderer's white texture and sampler, set-up and teardown do nothing, and drawing only resets
 * the caller's uniforms to their defaults.
 */
#include "render/shadow.hpp"

#include "render/renderer_state.hpp"

namespace engine {

void init_shadows(Renderer::State&) {}
void destroy_shadows(Renderer::State&) {}
VkImageView shadow_map_view(const Renderer::State& s) { return s.white_texture.texture.view; }
VkSampler shadow_map_sampler(const Renderer::State& s) { return s.white_texture.sampler; }

void draw_directional_shadows(Renderer::State&, VkCommandBuffer, const RenderFrame&, const CameraItem&, VkExtent2D,
                              std::span<const ShadowCaster>, VkDescriptorSet, std::uint32_t, gpu::ShadowUniforms& out) {
    out = {};
}

}  // namespace engine
