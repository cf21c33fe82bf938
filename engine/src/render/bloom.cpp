/*
 * Gives the composite a bloom result that leaves the scene as it is: a transparent texture at
 * weight 0.
 */
#include "render/bloom.hpp"

#include "render/renderer_state.hpp"

namespace engine {

void init_bloom(Renderer::State&) {}
void destroy_bloom(Renderer::State&) {}

BloomResult apply_bloom(Renderer::State& s, VkCommandBuffer, const vk::Texture&, const Bloom&) {
    return {s.transparent_texture.texture.view, s.transparent_texture.sampler, 1.0f, 0.0f};
}

}  // namespace engine
