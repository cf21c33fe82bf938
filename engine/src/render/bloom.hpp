#pragma once
// Bloom: a camera's HDR colour is blurred down a mip chain and back up; the composite mixes the result in.
#include "render/camera.hpp"
#include "render/memory.hpp"
#include "render/renderer.hpp"

#include <vulkan/vulkan.h>

namespace engine {

struct BloomState {
    vk::Texture chain;  // mips of the blurred colour
};

// What the composite samples: colour = scene x scene_weight + bloom x bloom_weight.
struct BloomResult {
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    float scene_weight = 1.0f;
    float bloom_weight = 0.0f;
};

void init_bloom(Renderer::State& s);
void destroy_bloom(Renderer::State& s);

// Outside any rendering pass. `scene` is in SHADER_READ_ONLY_OPTIMAL layout and stays so; the result is
// readable by the fragment stage until the next call (which may overwrite it).
BloomResult apply_bloom(Renderer::State& s, VkCommandBuffer cmd, const vk::Texture& scene, const Bloom& bloom);

}  // namespace engine
