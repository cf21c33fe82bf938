#pragma once
// Instance, physical device choice, logical device and its one queue.
#include "engine/core/result.hpp"

#include <vulkan/vulkan.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::vk {

struct DeviceSettings {
    std::vector<const char*> instance_extensions;  // e.g. what the window library needs
    bool validation = false;   // also on when VELMORIN_VK_VALIDATION=1
    bool prefer_cpu = false;   // also on when VELMORIN_VK_DEVICE=cpu
    // Called with the instance to make the surface the device must present to.
    std::function<VkSurfaceKHR(VkInstance)> create_surface;
};

struct Device {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory_properties{};
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    VkCommandPool immediate_pool = VK_NULL_HANDLE;
    VkFence immediate_fence = VK_NULL_HANDLE;
    PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;  // with validation only
    bool depth_clamp = false;
    bool fill_mode_non_solid = false;
    // Validation messages of warning or error severity seen so far.
    std::atomic<std::uint32_t> validation_messages{0};

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    // Labels an object for the validation layers and debuggers (a no-op without them).
    void name(VkObjectType type, std::uint64_t handle, const char* label) const;

    // Records with `record`, submits, waits. For uploads outside a frame.
    void immediate_submit(const std::function<void(VkCommandBuffer)>& record);
};

// Picks a device with Vulkan 1.3, dynamic rendering and synchronization2, a
// graphics queue and, with a surface, presentation; prefers discrete GPUs
// unless told to prefer the CPU.
Result<std::unique_ptr<Device>> create_device(const DeviceSettings& settings);

}  // namespace engine::vk
