/*
 * Thin wrappers that fill in Vulkan synchronization2 and descriptor structs, plus the fatal error
 * path behind VELMORIN_VK. The barrier helpers only record into a command buffer the caller has
 * begun, and take effect once it is submitted. The submit helper blocks the calling thread until
 * the GPU is done. No state is kept here, so every handle stays the caller's.
 */
#include "engine/render/vk/vk_util.hpp"

#include "engine/log/log.hpp"

#include <cstdio>
#include <cstdlib>

namespace engine::vk {

std::string_view result_name(VkResult result) {
    switch (result) {
// Label and text come from the same token: NAME(VK_TIMEOUT) becomes `case VK_TIMEOUT: return
// "VK_TIMEOUT";`.
#define NAME(x) \
    case x: return #x;
        NAME(VK_SUCCESS)
        NAME(VK_NOT_READY)
        NAME(VK_TIMEOUT)
        NAME(VK_INCOMPLETE)
        NAME(VK_SUBOPTIMAL_KHR)
        NAME(VK_ERROR_OUT_OF_HOST_MEMORY)
        NAME(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        NAME(VK_ERROR_INITIALIZATION_FAILED)
        NAME(VK_ERROR_DEVICE_LOST)
        NAME(VK_ERROR_MEMORY_MAP_FAILED)
        NAME(VK_ERROR_LAYER_NOT_PRESENT)
        NAME(VK_ERROR_EXTENSION_NOT_PRESENT)
        NAME(VK_ERROR_FEATURE_NOT_PRESENT)
        NAME(VK_ERROR_INCOMPATIBLE_DRIVER)
        NAME(VK_ERROR_FORMAT_NOT_SUPPORTED)
        NAME(VK_ERROR_SURFACE_LOST_KHR)
        NAME(VK_ERROR_OUT_OF_DATE_KHR)
        NAME(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
#undef NAME
        default: return "VkResult(other)";
    }
}

// Writes to stderr as well as the log before aborting. Passing `.data()` to %s works only because
// result_name returns views of whole string literals, which end in a null; keep that true when
// adding results.
void fail(VkResult result, const char* call, const char* file, int line) {
    log::error("engine::render", "{} failed with {} at {}:{}", call, result_name(result), file, line);
    std::fprintf(stderr, "fatal: %s failed with %s at %s:%d\n", call, result_name(result).data(), file, line);
    std::abort();
}

void submit_and_wait(VkDevice device, VkQueue queue, VkCommandBuffer cmd, VkFence fence) {
    VkCommandBufferSubmitInfo cmd_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    cmd_info.commandBuffer = cmd;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &cmd_info;
    // A fence must be unsignalled when submitted, and no pending submission may still use it, so
    // the reset comes first. The wait has no practical timeout: it ends with completion or with an
    // error, which aborts through VELMORIN_VK.
    VELMORIN_VK(vkResetFences(device, 1, &fence));
    VELMORIN_VK(vkQueueSubmit2(queue, 1, &submit, fence));
    VELMORIN_VK(vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX));
}

void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = src_stage;
    barrier.srcAccessMask = src_access;
    barrier.dstStageMask = dst_stage;
    barrier.dstAccessMask = dst_access;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dependency);
}

void image_barrier(VkCommandBuffer cmd, const ImageBarrier& b) {
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = b.src_stage;
    barrier.srcAccessMask = b.src_access;
    barrier.dstStageMask = b.dst_stage;
    barrier.dstAccessMask = b.dst_access;
    barrier.oldLayout = b.from;
    barrier.newLayout = b.to;
    // Both indices ignored means no queue family ownership transfer, just the dependency and the
    // layout change.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = b.image;
    // Covers all array layers from 0, but only the mip levels asked for. With `from` left
    // UNDEFINED, a transition may discard the old contents of that range.
    barrier.subresourceRange = {b.aspect, b.base_level, b.level_count, 0, VK_REMAINING_ARRAY_LAYERS};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dependency);
}

void write_sampled_image(VkDevice device, VkDescriptorSet set, std::uint32_t binding, VkImageView view,
                         VkSampler sampler) {
    // The layout is a promise, not a transition: the image must already be in it when a shader
    // samples through this set.
    VkDescriptorImageInfo image{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

}  // namespace engine::vk
