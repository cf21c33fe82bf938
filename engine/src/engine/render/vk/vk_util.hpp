#pragma once
#include <vulkan/vulkan.h>

#include <cstdint>
#include <string_view>

namespace engine::vk {

std::string_view result_name(VkResult result);

// For calls whose failure means the device or the program is broken.
[[noreturn]] void fail(VkResult result, const char* call, const char* file, int line);

#define VELMORIN_VK(call)                                                            \
    do {                                                                             \
        const VkResult velmorin_vk_result = (call);                                  \
        if (velmorin_vk_result != VK_SUCCESS)                                        \
            ::engine::vk::fail(velmorin_vk_result, #call, __FILE__, __LINE__);       \
    } while (false)

struct ImageBarrier {
    VkImage image = VK_NULL_HANDLE;
    VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT;
    VkImageLayout from = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageLayout to = VK_IMAGE_LAYOUT_UNDEFINED;
    VkPipelineStageFlags2 src_stage = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkAccessFlags2 src_access = VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkPipelineStageFlags2 dst_stage = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkAccessFlags2 dst_access = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    std::uint32_t base_level = 0;
    std::uint32_t level_count = VK_REMAINING_MIP_LEVELS;
};

void image_barrier(VkCommandBuffer cmd, const ImageBarrier& barrier);

// A global memory dependency: what `src_stage` wrote, `dst_stage` may read or write.
void memory_barrier(VkCommandBuffer cmd, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                    VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access);

// Submits one recorded command buffer and waits for it on `fence`, which it resets first.
void submit_and_wait(VkDevice device, VkQueue queue, VkCommandBuffer cmd, VkFence fence);

// Points `binding` of `set` at a combined image sampler.
void write_sampled_image(VkDevice device, VkDescriptorSet set, std::uint32_t binding, VkImageView view,
                         VkSampler sampler);

}  // namespace engine::vk
