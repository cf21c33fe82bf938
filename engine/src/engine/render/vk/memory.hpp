#pragma once
// Our own device-memory sub-allocator: large blocks per memory type, carved
// with a first-fit free list. Buffers and optimal-tiling images never share a
// block, which keeps bufferImageGranularity out of the picture.
#include "engine/render/vk/device.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::vk {

enum class MemoryUsage : std::uint8_t {
    GpuOnly,   // device local
    Upload,    // host visible and coherent, written by the CPU
    Readback,  // host visible, read by the CPU
    Staging,   // host visible, written once and soon freed: its own allocation, so freeing it gives it back
};

enum class ResourceKind : std::uint8_t { Linear, Optimal };

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::byte* mapped = nullptr;  // set for host-visible memory
    std::uint32_t block = UINT32_MAX;
    bool dedicated = false;
};

struct AllocatorStats {
    std::uint32_t blocks = 0;
    std::uint32_t allocations = 0;
    VkDeviceSize reserved = 0;  // bytes of device memory held
    VkDeviceSize used = 0;
};

class Allocator {
public:
    static constexpr VkDeviceSize block_size = 32ull << 20;
    // Images from this size on (render targets, large textures) get memory of their own: carved from a
    // block, they would leave the pages they touched held (on the software device, resident) once they
    // go, as a match's targets and textures go when it ends.
    static constexpr VkDeviceSize own_image_memory_from = 1ull << 20;

    Allocator(const Device& device, bool force_staging);
    ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    Result<Allocation> allocate(const VkMemoryRequirements& requirements, MemoryUsage usage, ResourceKind kind);
    void free(const Allocation& allocation);

    // True when GPU-only memory is also host visible and staging is not forced:
    // uploads then write it directly.
    bool gpu_memory_is_mappable() const { return gpu_mappable_; }
    AllocatorStats stats() const;

private:
    struct Range {
        VkDeviceSize offset, size;
    };
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        std::uint32_t type = 0;
        ResourceKind kind = ResourceKind::Linear;
        VkDeviceSize size = 0;
        std::byte* mapped = nullptr;
        std::vector<Range> free;  // sorted by offset, never adjacent
        std::uint32_t live = 0;
    };

    // A debug line for each block or large allocation made or freed: where device memory goes, never per frame.
    void log_reserved(const char* what, VkDeviceSize size) const;
    std::optional<std::uint32_t> pick_type(std::uint32_t allowed, MemoryUsage usage) const;
    Result<VkDeviceMemory> allocate_memory(std::uint32_t type, VkDeviceSize size, std::byte** mapped);

    const Device& device_;
    std::vector<Block> blocks_;
    std::uint32_t dedicated_count_ = 0;
    VkDeviceSize dedicated_bytes_ = 0;
    VkDeviceSize used_ = 0;
    bool gpu_mappable_ = false;
    bool force_staging_ = false;
};

struct Buffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation allocation;
    VkDeviceSize size = 0;
};

struct Texture {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    Allocation allocation;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
};

Result<Buffer> create_buffer(const Device& device, Allocator& allocator, VkDeviceSize size, VkBufferUsageFlags usage,
                             MemoryUsage memory);
void destroy_buffer(const Device& device, Allocator& allocator, Buffer& buffer);

Result<Texture> create_texture(const Device& device, Allocator& allocator, VkExtent2D extent, VkFormat format,
                               VkImageUsageFlags usage, VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT);
void destroy_texture(const Device& device, Allocator& allocator, Texture& texture);

}  // namespace engine::vk
