#pragma once
// Bloom: a camera's HDR colour is blurred down a mip chain and back up; the composite mixes the result in.
#include "engine/render/camera.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace engine {

inline constexpr std::uint32_t bloom_max_levels = 12;

// Level sizes of the chain for a target: the first fits `max_mip_dimension` (never larger than the
// target), each next one half the last, down to a smaller side of 2 (or a single level for tiny targets).
std::vector<VkExtent2D> bloom_chain_extents(VkExtent2D target, std::uint32_t max_mip_dimension);

// How much of level `level` (of `levels`) is blended onto the next larger one; level 0's factor is the
// composite's bloom weight.
float bloom_blend_factor(const Bloom& bloom, std::uint32_t level, std::uint32_t levels);

}  // namespace engine
