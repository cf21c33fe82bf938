#pragma once
// The window's swapchain. Rebuilt when the surface says it is out of date or
// suboptimal, or when the drawable size differs from the one it was built for
// (not from its extent, which the surface may clamp); never built at 0 x 0.
#include "engine/render/vk/device.hpp"

#include <vulkan/vulkan.h>

#include <vector>

namespace engine::vk {

struct Swapchain {
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};
    VkExtent2D built_for{};  // the drawable size asked for at the last build
    std::vector<VkImage> images;
    std::vector<VkImageView> views;
    // One per image: an image's semaphore is free again once it is acquired anew.
    std::vector<VkSemaphore> render_finished;
    std::vector<VkImageLayout> layouts;
};

enum class SwapchainStatus { Ready, ZeroSize };

// (Re)builds `swapchain` for `drawable` (used when the surface leaves the
// extent to us). Waits for the device to idle first.
Result<SwapchainStatus> rebuild_swapchain(const Device& device, Swapchain& swapchain, VkExtent2D drawable, bool vsync);
void destroy_swapchain(const Device& device, Swapchain& swapchain);

}  // namespace engine::vk
