/*
 * Starts Vulkan and later tears it down. Creation runs in a fixed order: instance, validation
 * messenger if asked for, surface if asked for, physical device choice, logical device with one
 * queue, then the pool and fence behind one-off submissions. Each handle is stored in a
 * heap-allocated `Device` as soon as it exists, so an early error return lets the destructor
 * release just what was made. The surface has to come before the choice of device, because a queue
 * family only qualifies if it can present to it. The same `Device` address is given to the
 * validation callback, which counts messages in it.
 */
#include "engine/render/vk/device.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine::vk {
namespace {

constexpr const char* target = "engine::render";
constexpr const char* validation_layer = "VK_LAYER_KHRONOS_validation";

// Exact, case-sensitive match; an unset variable matches nothing. With
// VELMORIN_VK_VALIDATION=true, the comparison with "1" fails and the variable has no effect.
bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, value) == 0;
}

// `user` is the `Device` given as `pUserData` in `create_device`. Vulkan may call this from
// whichever thread made the offending call, hence the atomic counter.
VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                    VkDebugUtilsMessageTypeFlagsEXT,
                                                    const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    auto* device = static_cast<Device*>(user);
    if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        device->validation_messages.fetch_add(1);
        log::error(target, "validation: {}", data->pMessage ? data->pMessage : "(no text)");
    }
    // VK_FALSE lets the Vulkan call that triggered the message carry on; VK_TRUE would make it
    // fail.
    return VK_FALSE;
}

bool has_layer(const char* name) {
    std::uint32_t count = 0;
    // The first call only yields the count, which sizes the array the second call fills.
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const auto& layer : layers)
        if (std::strcmp(layer.layerName, name) == 0) return true;
    return false;
}

// A higher rank wins in `create_device`. Normally discrete is 4, integrated 3, virtual 2 and CPU
// 1; with `prefer_cpu` a CPU device gets 5, virtual stays at 2 and both GPU kinds drop to 1, so
// they remain as fallbacks. Other types get 0, which never beats the starting rank of 0, so they
// are never chosen.
int device_rank(VkPhysicalDeviceType type, bool prefer_cpu) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return prefer_cpu ? 1 : 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return prefer_cpu ? 1 : 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return prefer_cpu ? 5 : 1;
        default: return 0;
    }
}

}  // namespace

// Releases in reverse order of creation, each part guarded so that a half-built `Device` can be
// destroyed too. Everything else made from the logical device must be gone before this runs, as
// Vulkan requires children to be destroyed before their parent.
Device::~Device() {
    if (device) {
        // The fence and pool may not be destroyed while the queue still uses them.
        vkDeviceWaitIdle(device);
        vkDestroyFence(device, immediate_fence, nullptr);
        vkDestroyCommandPool(device, immediate_pool, nullptr);
        vkDestroyDevice(device, nullptr);
    }
    if (surface) vkDestroySurfaceKHR(instance, surface, nullptr);
    if (messenger) {
        // An extension function, so it is looked up through the instance, which must therefore
        // still be alive here.
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy) destroy(instance, messenger, nullptr);
    }
    if (instance) vkDestroyInstance(instance, nullptr);
}

void Device::name(VkObjectType type, std::uint64_t handle, const char* label) const {
    // The function pointer is loaded only with validation on, and Vulkan does not accept a null
    // handle for naming.
    if (!set_object_name || !handle) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = label;
    set_object_name(device, &info);
}

// Blocks the calling thread until the GPU is done, so `record` may capture locals by reference. It
// receives a command buffer that has already begun and must leave ending it to this method. The
// pool and the fence are shared by all calls, so two calls must not overlap, whether from two
// threads or from inside `record`.
void Device::immediate_submit(const std::function<void(VkCommandBuffer)>& record) {
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = immediate_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd;
    VELMORIN_VK(vkAllocateCommandBuffers(device, &alloc, &cmd));
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VELMORIN_VK(vkBeginCommandBuffer(cmd, &begin));
    record(cmd);
    VELMORIN_VK(vkEndCommandBuffer(cmd));
    submit_and_wait(device, queue, cmd, immediate_fence);
    // Only allowed after the wait: a command buffer may not be freed while it is pending.
    vkFreeCommandBuffers(device, immediate_pool, 1, &cmd);
}

Result<std::unique_ptr<Device>> create_device(const DeviceSettings& settings) {
    auto out = std::make_unique<Device>();
    Device& d = *out;
    // The environment can switch these on but not off: a true setting stays true whatever the
    // variable says.
    const bool validation = settings.validation || env_is("VELMORIN_VK_VALIDATION", "1");
    const bool prefer_cpu = settings.prefer_cpu || env_is("VELMORIN_VK_DEVICE", "cpu");

    std::uint32_t api = 0;
    vkEnumerateInstanceVersion(&api);
    if (api < VK_API_VERSION_1_3) return unexpected(std::string("the Vulkan loader is older than 1.3"));

    std::vector<const char*> extensions = settings.instance_extensions;
    std::vector<const char*> layers;
    if (validation) {
        // Checked first so that the error names the missing layer, and asking for validation never
        // silently runs without it.
        if (!has_layer(validation_layer))
            return unexpected(std::string("validation was asked for but ") + validation_layer + " is not installed");
        layers.push_back(validation_layer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "velmorin";
    app.pEngineName = "velmorin";
    app.apiVersion = VK_API_VERSION_1_3;
    VkDebugUtilsMessengerCreateInfoEXT messenger_info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger_info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger_info.pfnUserCallback = on_validation_message;
    // Stays valid after the return, since moving the `unique_ptr` does not move the `Device` it
    // owns.
    messenger_info.pUserData = &d;

    VkInstanceCreateInfo instance_info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instance_info.pApplicationInfo = &app;
    instance_info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    instance_info.ppEnabledExtensionNames = extensions.data();
    instance_info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    instance_info.ppEnabledLayerNames = layers.data();
    if (validation) instance_info.pNext = &messenger_info;  // also covers instance creation itself
    if (VkResult r = vkCreateInstance(&instance_info, nullptr, &d.instance); r != VK_SUCCESS)
        return unexpected(std::string("vkCreateInstance failed: ") + std::string(result_name(r)));
    // The chained info only covers creating and destroying the instance; messages in between need
    // a messenger object of their own.
    if (validation) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(d.instance, "vkCreateDebugUtilsMessengerEXT"));
        if (!create || create(d.instance, &messenger_info, nullptr, &d.messenger) != VK_SUCCESS)
            return unexpected(std::string("cannot install the validation message callback"));
        d.set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(d.instance, "vkSetDebugUtilsObjectNameEXT"));
    }
    if (settings.create_surface) {
        d.surface = settings.create_surface(d.instance);
        if (!d.surface) return unexpected(std::string("the window could not make a Vulkan surface"));
    }

    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(d.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(d.instance, &count, physicals.data());
    int best_rank = 0;
    std::string rejected;
    for (VkPhysicalDevice physical : physicals) {
        VkPhysicalDeviceProperties props;
        vkGetPhysicalDeviceProperties(physical, &props);
        VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features.pNext = &f13;
        vkGetPhysicalDeviceFeatures2(physical, &features);
        // Any one of the three failing rejects the device, and the same text is reported for each.
        if (props.apiVersion < VK_API_VERSION_1_3 || !f13.dynamicRendering || !f13.synchronization2) {
            rejected += std::string(" ") + props.deviceName + " (no Vulkan 1.3 dynamic rendering);";
            continue;
        }
        std::uint32_t family_count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
        std::vector<VkQueueFamilyProperties> families(family_count);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
        std::optional<std::uint32_t> family;
        // Takes the first family that can both draw and present, so one queue does everything and
        // images never change queue family.
        for (std::uint32_t i = 0; i < family_count && !family; ++i) {
            if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
            // Starts as true so that without a surface any graphics family qualifies.
            VkBool32 present = VK_TRUE;
            if (d.surface) vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, d.surface, &present);
            if (present) family = i;
        }
        if (!family) {
            rejected += std::string(" ") + props.deviceName + " (no graphics queue that presents);";
            continue;
        }
        const int rank = device_rank(props.deviceType, prefer_cpu);
        // Strictly greater, so among equals the first one enumerated stays. For example, ranks 3,
        // 4, 4 in that order select the second device.
        if (rank > best_rank) {
            best_rank = rank;
            d.physical = physical;
            d.properties = props;
            d.queue_family = *family;
        }
    }
    if (!d.physical) return unexpected(std::string("no usable Vulkan device;") + rejected);
    vkGetPhysicalDeviceMemoryProperties(d.physical, &d.memory_properties);
    log::info(target, "using {} (Vulkan {}.{})", d.properties.deviceName, VK_API_VERSION_MAJOR(d.properties.apiVersion),
              VK_API_VERSION_MINOR(d.properties.apiVersion));

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = d.queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    f13.dynamicRendering = VK_TRUE;
    f13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &f13;
    // Optional features are copied from what the device reports, because asking for an unsupported
    // one makes `vkCreateDevice` fail. Two of them are also kept as flags on the `Device`, to be
    // checked before relying on them.
    VkPhysicalDeviceFeatures available{};
    vkGetPhysicalDeviceFeatures(d.physical, &available);
    features.features.fillModeNonSolid = available.fillModeNonSolid;
    features.features.depthClamp = available.depthClamp;
    d.depth_clamp = available.depthClamp == VK_TRUE;
    d.fill_mode_non_solid = available.fillModeNonSolid == VK_TRUE;
    features.features.samplerAnisotropy = available.samplerAnisotropy;
    // With this off, Vulkan only permits a line width of 1.0.
    features.features.wideLines = VK_FALSE;
    std::vector<const char*> device_extensions;
    if (d.surface) device_extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    VkDeviceCreateInfo device_info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // The features travel in the `pNext` chain, so `pEnabledFeatures` must stay null.
    device_info.pNext = &features;
    device_info.queueCreateInfoCount = 1;
    device_info.pQueueCreateInfos = &queue_info;
    device_info.enabledExtensionCount = static_cast<std::uint32_t>(device_extensions.size());
    device_info.ppEnabledExtensionNames = device_extensions.data();
    if (VkResult r = vkCreateDevice(d.physical, &device_info, nullptr, &d.device); r != VK_SUCCESS)
        return unexpected(std::string("vkCreateDevice failed: ") + std::string(result_name(r)));
    // Index 0 is the only queue requested. It belongs to the logical device and is not destroyed
    // separately.
    vkGetDeviceQueue(d.device, d.queue_family, 0, &d.queue);

    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = d.queue_family;
    VELMORIN_VK(vkCreateCommandPool(d.device, &pool, nullptr, &d.immediate_pool));
    // No flags, so the fence starts unsignalled, as a queue submission requires.
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VELMORIN_VK(vkCreateFence(d.device, &fence, nullptr, &d.immediate_fence));
    return out;
}

}  // namespace engine::vk
