/*
 * Builds the window's swapchain from what the surface currently reports and swaps it into the
 * caller's struct, with one image view and one render-finished semaphore per image, all indexed
 * alike. A rebuild waits for the device, chooses extent, format and present mode, creates the new
 * swapchain while the old one still exists, and only then destroys the old objects. A zero-sized
 * surface ends the rebuild before anything in the struct is changed.
 */
#include "engine/render/vk/swapchain.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <algorithm>

namespace engine::vk {
namespace {

// The images belong to the swapchain and go with it, so their handles are only forgotten here,
// while views and semaphores are destroyed one by one. The caller must have waited for the device
// first.
void destroy_views(const Device& device, Swapchain& s) {
    for (VkImageView view : s.views) vkDestroyImageView(device.device, view, nullptr);
    for (VkSemaphore semaphore : s.render_finished) vkDestroySemaphore(device.device, semaphore, nullptr);
    s.views.clear();
    s.render_finished.clear();
    s.images.clear();
    s.layouts.clear();
}

}  // namespace

Result<SwapchainStatus> rebuild_swapchain(const Device& device, Swapchain& s, VkExtent2D drawable, bool vsync) {
    // The old views and semaphores are destroyed further down at once rather than queued for
    // later, so submitted work that uses them has to be finished.
    vkDeviceWaitIdle(device.device);
    VkSurfaceCapabilitiesKHR caps;
    if (VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.physical, device.surface, &caps); r != VK_SUCCESS)
        return unexpected("cannot read the surface capabilities: " + std::string(result_name(r)));
    VkExtent2D extent = caps.currentExtent;
    // A width of UINT32_MAX is how Vulkan says that the swapchain decides the surface size. The
    // drawable size is then clamped to the limits: a width of 5000 with a maximum of 4096 gives
    // 4096.
    if (extent.width == UINT32_MAX) {
        extent.width = std::clamp(drawable.width, caps.minImageExtent.width, caps.maxImageExtent.width);
        extent.height = std::clamp(drawable.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    }
    // The old swapchain and `built_for` stay as they were.
    if (extent.width == 0 || extent.height == 0) return SwapchainStatus::ZeroSize;  // minimised

    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(device.physical, device.surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device.physical, device.surface, &count, formats.data());
    if (formats.empty()) return unexpected(std::string("the surface offers no format"));
    // The first format offered is the fallback when neither 8-bit sRGB format is listed. With an
    // sRGB format the hardware encodes linear shader output on write, and blending happens in
    // linear space.
    VkSurfaceFormatKHR format = formats[0];
    for (const auto& f : formats)
        if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
            f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            format = f;
            break;
        }

    // FIFO is the one mode every Vulkan surface must support, so it needs no query.
    VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
    if (!vsync) {
        vkGetPhysicalDeviceSurfacePresentModesKHR(device.physical, device.surface, &count, nullptr);
        std::vector<VkPresentModeKHR> modes(count);
        vkGetPhysicalDeviceSurfacePresentModesKHR(device.physical, device.surface, &count, modes.data());
        // Mailbox wins wherever it stands in the list: it replaces immediate when it comes later,
        // and once it is chosen the mode is no longer FIFO, so immediate can't replace it.
        for (VkPresentModeKHR m : modes)
            if (m == VK_PRESENT_MODE_MAILBOX_KHR || (m == VK_PRESENT_MODE_IMMEDIATE_KHR && mode == VK_PRESENT_MODE_FIFO_KHR))
                mode = m;
    }

    // One image above the minimum, and at least three: a minimum of 2 gives 3, a minimum of 3
    // gives 4. A reported maximum of 0 means no limit, hence the test before clamping.
    std::uint32_t image_count = std::max(caps.minImageCount + 1, 3u);
    if (caps.maxImageCount) image_count = std::min(image_count, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = device.surface;
    info.minImageCount = image_count;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
                            ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                            : caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    if (!(caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR))
        info.compositeAlpha = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    // Handing over the old swapchain lets the driver reuse its resources. It is retired by this
    // but not freed, so it still has to be destroyed below.
    info.oldSwapchain = s.swapchain;
    VkSwapchainKHR next;
    if (VkResult r = vkCreateSwapchainKHR(device.device, &info, nullptr, &next); r != VK_SUCCESS)
        return unexpected("vkCreateSwapchainKHR failed: " + std::string(result_name(r)));
    destroy_views(device, s);
    if (s.swapchain) vkDestroySwapchainKHR(device.device, s.swapchain, nullptr);
    s.swapchain = next;
    s.format = format.format;
    s.extent = extent;
    s.built_for = drawable;

    // The driver may create more images than `minImageCount` asked for, so the count is read back
    // and sizes everything that follows.
    vkGetSwapchainImagesKHR(device.device, s.swapchain, &count, nullptr);
    s.images.resize(count);
    vkGetSwapchainImagesKHR(device.device, s.swapchain, &count, s.images.data());
    // New images have no defined contents or layout, so the first transition of each must start
    // from UNDEFINED.
    s.layouts.assign(count, VK_IMAGE_LAYOUT_UNDEFINED);
    for (VkImage image : s.images) {
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = s.format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView v;
        VELMORIN_VK(vkCreateImageView(device.device, &view, nullptr, &v));
        s.views.push_back(v);
        VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        VkSemaphore sem;
        VELMORIN_VK(vkCreateSemaphore(device.device, &semaphore, nullptr, &sem));
        s.render_finished.push_back(sem);
    }
    log::debug("engine::render", "swapchain {}x{} with {} images", extent.width, extent.height, count);
    return SwapchainStatus::Ready;
}

void destroy_swapchain(const Device& device, Swapchain& s) {
    // Without a device nothing can have been created.
    if (!device.device) return;
    vkDeviceWaitIdle(device.device);
    destroy_views(device, s);
    if (s.swapchain) vkDestroySwapchainKHR(device.device, s.swapchain, nullptr);
    s.swapchain = VK_NULL_HANDLE;
    s.built_for = {};
}

}  // namespace engine::vk
