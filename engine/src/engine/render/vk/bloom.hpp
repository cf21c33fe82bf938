#pragma once
// Bloom: a camera's HDR colour is blurred down a mip chain and back up; the composite mixes the result in.
#include "engine/render/camera.hpp"
#include "engine/render/vk/memory.hpp"
#include "engine/render/renderer.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace engine {

inline constexpr std::uint32_t bloom_max_levels = 12;

// One mip chain of the blurred colour, for one size of first level.
struct BloomChain {
    VkImage image = VK_NULL_HANDLE;
    vk::Allocation allocation;
    std::vector<VkImageView> views;    // one per level
    std::vector<VkExtent2D> extents;   // one per level, the first the largest
    std::uint64_t last_used = 0;       // frame number
};

struct BloomState {
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule down = VK_NULL_HANDLE;
    VkShaderModule up = VK_NULL_HANDLE;
    VkPipeline down_pipeline = VK_NULL_HANDLE;
    VkPipeline up_energy_pipeline = VK_NULL_HANDLE;    // dst x (1 - w) + src x w
    VkPipeline up_additive_pipeline = VK_NULL_HANDLE;  // dst + src x w
    VkSampler sampler = VK_NULL_HANDLE;
    // By size: targets of different sizes keep their own chain; one unused for a while is dropped.
    std::vector<BloomChain> chains;
};

// What the composite samples: colour = scene x scene_weight + bloom x bloom_weight.
struct BloomResult {
    VkImageView view = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    float scene_weight = 1.0f;
    float bloom_weight = 0.0f;
};

// Level sizes of the chain for a target: the first fits `max_mip_dimension` (never larger than the
// target), each next one half the last, down to a smaller side of 2 (or a single level for tiny targets).
std::vector<VkExtent2D> bloom_chain_extents(VkExtent2D target, std::uint32_t max_mip_dimension);

// How much of level `level` (of `levels`) is blended onto the next larger one; level 0's factor is the
// composite's bloom weight.
float bloom_blend_factor(const Bloom& bloom, std::uint32_t level, std::uint32_t levels);

void init_bloom(Renderer::State& s);
void destroy_bloom(Renderer::State& s);

// Outside any rendering pass. `scene` is in SHADER_READ_ONLY_OPTIMAL layout and stays so; the result is
// readable by the fragment stage until the next call (which may overwrite it).
BloomResult apply_bloom(Renderer::State& s, VkCommandBuffer cmd, const vk::Texture& scene, const Bloom& bloom);

}  // namespace engine
