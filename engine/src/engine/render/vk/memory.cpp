/*
 * Hands out device memory for buffers and images, either carved from shared blocks or as a
 * dedicated allocation. A create function makes the Vulkan object, asks it for its requirements,
 * allocates, then binds; the destroy functions undo this in reverse. An allocation remembers the
 * index of its block, so slots in the block list are emptied and reused but never erased. The used
 * and dedicated totals are updated by hand on both the allocate and free paths and have to stay in
 * step. Nothing here takes a lock, so callers must not use one allocator from two threads at once.
 */
#include "engine/render/vk/memory.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <algorithm>

namespace engine::vk {
namespace {

// Rounds up by division, so the alignment need not be a power of two. With value 100 and alignment
// 64: 163 / 64 = 2, times 64 gives 128. An alignment of 0 or 1 returns early, which also avoids
// dividing by zero.
VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

Allocator::Allocator(const Device& device, bool force_staging) : device_(device), force_staging_(force_staging) {
    // All bits set means no resource limits the choice, so this finds the type GPU-only memory
    // gets in general.
    const auto type = pick_type(~0u, MemoryUsage::GpuOnly);
    // Both flags are needed: visible so that it can be mapped, coherent so that CPU writes need no
    // explicit flush.
    gpu_mappable_ = !force_staging && type &&
                    (device.memory_properties.memoryTypes[*type].propertyFlags &
                     (VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT)) ==
                        (VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
}

// Frees blocks only. Dedicated allocations are not listed in blocks_, so their owners must free
// them before the allocator goes.
Allocator::~Allocator() {
    for (Block& block : blocks_)
        if (block.memory) vkFreeMemory(device_.device, block.memory, nullptr);
}

// Returns the first type that has all required and preferred flags, else the first with the
// required ones, else nothing. Readback, for example, settles for uncached memory when no allowed
// type is cached, but never for memory the CPU can't see.
std::optional<std::uint32_t> Allocator::pick_type(std::uint32_t allowed, MemoryUsage usage) const {
    const auto& props = device_.memory_properties;
    VkMemoryPropertyFlags required = 0, preferred = 0;
    switch (usage) {
        case MemoryUsage::GpuOnly: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
        case MemoryUsage::Upload:
        case MemoryUsage::Staging:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            break;
        case MemoryUsage::Readback:
            required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
            preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
            break;
    }
    std::optional<std::uint32_t> fallback;
    for (std::uint32_t i = 0; i < props.memoryTypeCount; ++i) {
        // Bit i of the mask stands for memory type i, as in memoryTypeBits.
        if (!(allowed & (1u << i))) continue;
        const VkMemoryPropertyFlags flags = props.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return i;
        if (!fallback) fallback = i;
    }
    return fallback;
}

// Memory is mapped once, here, and stays mapped until vkFreeMemory, which unmaps it implicitly.
// Vulkan forbids mapping the same memory twice, so resources sharing a block have to share this
// one pointer.
Result<VkDeviceMemory> Allocator::allocate_memory(std::uint32_t type, VkDeviceSize size, std::byte** mapped) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    VkDeviceMemory memory;
    if (VkResult r = vkAllocateMemory(device_.device, &info, nullptr, &memory); r != VK_SUCCESS)
        return unexpected("vkAllocateMemory of " + std::to_string(size) + " bytes failed: " + std::string(result_name(r)));
    *mapped = nullptr;
    // The type's flags decide, not the requested usage, so GPU-only memory gets a pointer too
    // where its type is host visible.
    if (device_.memory_properties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        void* pointer = nullptr;
        VELMORIN_VK(vkMapMemory(device_.device, memory, 0, VK_WHOLE_SIZE, 0, &pointer));
        *mapped = static_cast<std::byte*>(pointer);
    }
    return memory;
}

// Chooses a memory type, then tries in order: a dedicated allocation, a free range in a matching
// block, a new block.
Result<Allocation> Allocator::allocate(const VkMemoryRequirements& req, MemoryUsage usage, ResourceKind kind) {
    const auto type = pick_type(req.memoryTypeBits, usage);
    if (!type) return unexpected(std::string("no memory type fits the resource"));
    // Staging memory left in a kept block would stay resident (on the software device, device memory is
    // the process's own) long after the upload it carried.
    if (req.size > block_size / 2 || usage == MemoryUsage::Staging ||
        (kind == ResourceKind::Optimal && req.size >= own_image_memory_from)) {
        std::byte* mapped = nullptr;
        auto memory = allocate_memory(*type, req.size, &mapped);
        if (!memory) return unexpected(memory.error());
        ++dedicated_count_;
        dedicated_bytes_ += req.size;
        used_ += req.size;
        // Smaller dedicated allocations, such as most staging ones, stay out of the log.
        if (req.size > block_size / 2) log_reserved("dedicated allocation made", req.size);
        // UINT32_MAX stands for no block; free() goes by the dedicated flag and doesn't look at
        // the index.
        return Allocation{*memory, 0, req.size, mapped, UINT32_MAX, true};
    }
    // Takes the first free range that still fits once its start is aligned. A range at 100 of size
    // 1000, asked for 200 bytes at alignment 64, gives start 128 and leaves {100, 28} before and
    // {328, 772} after.
    auto carve = [&](std::uint32_t block_index) -> std::optional<Allocation> {
        Block& block = blocks_[block_index];
        for (std::size_t i = 0; i < block.free.size(); ++i) {
            Range& range = block.free[i];
            const VkDeviceSize start = align_up(range.offset, req.alignment);
            if (start + req.size > range.offset + range.size) continue;
            // Both leftovers are computed before the erase below, which makes the range reference
            // refer to something else. The alignment gap goes back on the list, so it isn't lost.
            const Range before{range.offset, start - range.offset};
            const Range after{start + req.size, range.offset + range.size - (start + req.size)};
            block.free.erase(block.free.begin() + static_cast<std::ptrdiff_t>(i));
            // Inserting the later piece first and the earlier one at the same index keeps the list
            // sorted by offset.
            if (after.size) block.free.insert(block.free.begin() + static_cast<std::ptrdiff_t>(i), after);
            if (before.size) block.free.insert(block.free.begin() + static_cast<std::ptrdiff_t>(i), before);
            ++block.live;
            used_ += req.size;
            return Allocation{block.memory, start, req.size, block.mapped ? block.mapped + start : nullptr, block_index,
                              false};
        }
        return std::nullopt;
    };
    for (std::uint32_t i = 0; i < blocks_.size(); ++i) {
        // Slots without memory are freed blocks awaiting reuse. The kind has to match as well as
        // the type, or images and buffers would mix in one block.
        if (!blocks_[i].memory || blocks_[i].type != *type || blocks_[i].kind != kind) continue;
        if (auto allocation = carve(i)) return *allocation;
    }
    Block block;
    block.type = *type;
    block.kind = kind;
    block.size = block_size;
    auto memory = allocate_memory(*type, block_size, &block.mapped);
    if (!memory) return unexpected(memory.error());
    block.memory = *memory;
    block.free.push_back({0, block_size});
    // Reuses the first emptied slot before growing the list, as live allocations hold indices into
    // it.
    std::uint32_t index = 0;
    while (index < blocks_.size() && blocks_[index].memory) ++index;
    if (index == blocks_.size()) blocks_.push_back(std::move(block));
    else blocks_[index] = std::move(block);
    log_reserved(kind == ResourceKind::Optimal ? "block for images made" : "block for buffers made", block_size);
    // Can't come back empty: the request is at most half a block, and offset 0 of a fresh block
    // meets any alignment.
    return *carve(index);
}

// A null allocation is ignored, so the destroy functions accept default-constructed or already
// destroyed objects.
void Allocator::free(const Allocation& a) {
    if (!a.memory) return;
    used_ -= a.size;
    if (a.dedicated) {
        --dedicated_count_;
        dedicated_bytes_ -= a.size;
        vkFreeMemory(device_.device, a.memory, nullptr);
        if (a.size > block_size / 2) log_reserved("dedicated allocation freed", a.size);
        return;
    }
    // The handle is compared as well as the index, because a slot may have been emptied or given
    // to a different block since. Going on would corrupt another block's free list, hence the
    // abort.
    if (a.block >= blocks_.size() || blocks_[a.block].memory != a.memory) {
        log::error("engine::render", "freeing an allocation this allocator does not hold");
        std::abort();
    }
    Block& block = blocks_[a.block];
    // Finds the first free range past this one, which is where it belongs in the sorted list.
    auto it = std::lower_bound(block.free.begin(), block.free.end(), a.offset,
                               [](const Range& r, VkDeviceSize offset) { return r.offset < offset; });
    it = block.free.insert(it, Range{a.offset, a.size});
    // Merge with the neighbours so that the block can become one range again.
    if (it + 1 != block.free.end() && it->offset + it->size == (it + 1)->offset) {
        it->size += (it + 1)->size;
        block.free.erase(it + 1);
    }
    if (it != block.free.begin() && (it - 1)->offset + (it - 1)->size == it->offset) {
        (it - 1)->size += it->size;
        block.free.erase(it);
    }
    // Empty blocks are compared by type and kind together, so one of each pairing can stay behind.
    if (--block.live == 0) {
        // Keep one empty block per type around to avoid churn; free the rest.
        const bool another_empty = std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& b) {
            return &b != &block && b.memory && b.live == 0 && b.type == block.type && b.kind == block.kind;
        });
        if (another_empty) {
            vkFreeMemory(device_.device, block.memory, nullptr);
            // Resetting marks the slot as reusable without shifting the indices of other blocks.
            block = Block{};
            log_reserved("empty block freed", block_size);
        }
    }
}

// Called after the counters and blocks are updated, so the totals printed include the change being
// reported.
void Allocator::log_reserved(const char* what, VkDeviceSize size) const {
    const AllocatorStats s = stats();
    log::debug("engine::render", "Device memory: {} ({:.1f} MiB); {:.1f} MiB held in {} blocks and dedicated, {:.1f} MiB in use",
               what, double(size) / (1 << 20), double(s.reserved) / (1 << 20), s.blocks, double(s.used) / (1 << 20));
}

// Block figures are summed on each call, while the dedicated ones come from running counters. Used
// excludes alignment gaps, which count as free space.
AllocatorStats Allocator::stats() const {
    AllocatorStats s;
    for (const Block& block : blocks_) {
        if (!block.memory) continue;
        ++s.blocks;
        s.allocations += block.live;
        s.reserved += block.size;
    }
    s.allocations += dedicated_count_;
    s.reserved += dedicated_bytes_;
    s.used = used_;
    return s;
}

Result<Buffer> create_buffer(const Device& device, Allocator& allocator, VkDeviceSize size, VkBufferUsageFlags usage,
                             MemoryUsage memory) {
    Buffer buffer;
    // Vulkan doesn't allow a zero-sized buffer, so an empty request becomes 4 bytes, and the size
    // stored is the raised one.
    buffer.size = std::max<VkDeviceSize>(size, 4);
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = buffer.size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VELMORIN_VK(vkCreateBuffer(device.device, &info, nullptr, &buffer.buffer));
    VkMemoryRequirements req;
    vkGetBufferMemoryRequirements(device.device, buffer.buffer, &req);
    // Linear keeps buffers in blocks apart from images.
    auto allocation = allocator.allocate(req, memory, ResourceKind::Linear);
    if (!allocation) {
        vkDestroyBuffer(device.device, buffer.buffer, nullptr);
        return unexpected(allocation.error());
    }
    buffer.allocation = *allocation;
    VELMORIN_VK(vkBindBufferMemory(device.device, buffer.buffer, allocation->memory, allocation->offset));
    return buffer;
}

// The GPU must have finished with the buffer. The final reset makes a second call harmless.
void destroy_buffer(const Device& device, Allocator& allocator, Buffer& buffer) {
    if (buffer.buffer) vkDestroyBuffer(device.device, buffer.buffer, nullptr);
    allocator.free(buffer.allocation);
    buffer = Buffer{};
}

// Makes a 2D image with one mip level and one layer, always in GPU-only memory, plus a view of the
// whole of it.
Result<Texture> create_texture(const Device& device, Allocator& allocator, VkExtent2D extent, VkFormat format,
                               VkImageUsageFlags usage, VkSampleCountFlagBits samples) {
    Texture texture;
    texture.format = format;
    texture.extent = extent;
    texture.samples = samples;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {extent.width, extent.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = samples;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    // The contents start undefined, so the image needs a layout transition before its first use.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VELMORIN_VK(vkCreateImage(device.device, &info, nullptr, &texture.image));
    VkMemoryRequirements req;
    vkGetImageMemoryRequirements(device.device, texture.image, &req);
    auto allocation = allocator.allocate(req, MemoryUsage::GpuOnly, ResourceKind::Optimal);
    if (!allocation) {
        vkDestroyImage(device.device, texture.image, nullptr);
        return unexpected(allocation.error());
    }
    texture.allocation = *allocation;
    VELMORIN_VK(vkBindImageMemory(device.device, texture.image, allocation->memory, allocation->offset));
    // For the combined depth and stencil format the view covers depth only. A depth format not
    // named here would get the colour aspect.
    const bool depth = format == VK_FORMAT_D32_SFLOAT || format == VK_FORMAT_D24_UNORM_S8_UINT;
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = texture.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {static_cast<VkImageAspectFlags>(depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT), 0, 1, 0, 1};
    VELMORIN_VK(vkCreateImageView(device.device, &view, nullptr, &texture.view));
    return texture;
}

// The view goes before its image, and the image before the memory under it.
void destroy_texture(const Device& device, Allocator& allocator, Texture& texture) {
    if (texture.view) vkDestroyImageView(device.device, texture.view, nullptr);
    if (texture.image) vkDestroyImage(device.device, texture.image, nullptr);
    allocator.free(texture.allocation);
    texture = Texture{};
}

}  // namespace engine::vk
