// The device layer alone: device choice, the validation message counter and
// the memory sub-allocator.
#include "engine/render/vk/device.hpp"
#include "engine/render/vk/memory.hpp"

#include "engine/log/log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace engine;

namespace {

// Builds the device on the first call and hands the same one to each test here, so its validation
// counter carries over from test to test. If creation fails the process aborts, because
// ADD_FAILURE only records the failure and there would be no device for the returned reference.
vk::Device& device() {
    static std::unique_ptr<vk::Device> instance = [] {
        vk::DeviceSettings settings;
        settings.validation = true;
        settings.prefer_cpu = true;
        auto made = vk::create_device(settings);
        if (!made) {
            ADD_FAILURE() << made.error();
            std::abort();
        }
        return std::move(*made);
    }();
    return *instance;
}

// The counter lives on the shared device, so this test needs it at zero on entry and puts it back
// to zero at the end.
TEST(Device, PicksAVulkan13DeviceAndCountsValidationMessages) {
    vk::Device& d = device();
    EXPECT_GE(d.properties.apiVersion, VK_API_VERSION_1_3);
    EXPECT_EQ(d.validation_messages.load(), 0u);
    // A zero-sized buffer is invalid usage: the counter must see it, or no
    // render test could ever fail on validation.
    log::CaptureLogs logs;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 0;
    info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    vkCreateBuffer(d.device, &info, nullptr, &buffer);
    // Validation only reports the bad size. The driver may still hand back a buffer, which must
    // then be destroyed or it would outlive the test.
    if (buffer) vkDestroyBuffer(d.device, buffer, nullptr);
    EXPECT_GE(d.validation_messages.load(), 1u);
    EXPECT_GE(logs.count(log::Level::Error, "validation"), 1u);
    // The error above was provoked on purpose. Left in the counter, it would fail the later tests
    // that expect zero messages.
    d.validation_messages = 0;
}

// Runs 400 rounds of mixed allocation and freeing, then checks what is still live for overlap,
// frees it and checks that the space can be used again. The fixed seed gives the same sequence on
// each run, so a failure can be repeated.
TEST(Allocator, SubAllocationsAreAlignedDisjointAndReused) {
    vk::Device& d = device();
    vk::Allocator allocator(d, false);
    const auto baseline = allocator.stats();
    std::mt19937 random(7);
    struct Live {
        vk::Allocation allocation;
        VkDeviceSize alignment;
    };
    std::vector<Live> live;
    for (int round = 0; round < 400; ++round) {
        // About one round in three frees a random live entry instead of allocating, so later
        // requests meet gaps of many sizes between ranges still in use.
        if (!live.empty() && random() % 3 == 0) {
            const std::size_t i = random() % live.size();
            allocator.free(live[i].allocation);
            live.erase(live.begin() + std::ptrdiff_t(i));
            continue;
        }
        VkMemoryRequirements req{};
        // Sizes run from 1 byte to 1 MiB, and alignments are powers of two from 1 to 2048 (1 <<
        // 11), so most sizes are no multiple of their alignment.
        req.size = 1 + random() % (1 << 20);
        req.alignment = VkDeviceSize(1) << (random() % 12);
        // All bits set permits every memory type, which leaves the choice to the usage passed to
        // allocate.
        req.memoryTypeBits = ~0u;
        auto a = allocator.allocate(req, round % 2 ? vk::MemoryUsage::Upload : vk::MemoryUsage::GpuOnly,
                                    vk::ResourceKind::Linear);
        ASSERT_TRUE(a) << a.error();
        EXPECT_EQ(a->offset % req.alignment, 0u);
        live.push_back({*a, req.alignment});
    }
    // No two live ranges of one memory object overlap.
    std::sort(live.begin(), live.end(), [](const Live& a, const Live& b) {
        // Ordering by memory object and then offset puts ranges of one object next to each other,
        // so the loop below need only compare neighbours.
        return std::pair(a.allocation.memory, a.allocation.offset) < std::pair(b.allocation.memory, b.allocation.offset);
    });
    for (std::size_t i = 1; i < live.size(); ++i) {
        if (live[i].allocation.memory == live[i - 1].allocation.memory) {
            // If each range starts at or after the end of the one before, none in that object
            // overlap. A range at offset 0 with size 100 allows the next one to start at 100 but
            // not at 99.
            EXPECT_GE(live[i].allocation.offset, live[i - 1].allocation.offset + live[i - 1].allocation.size);
        }
    }
    const auto busy = allocator.stats();
    EXPECT_EQ(busy.allocations, live.size());
    EXPECT_LE(busy.blocks, 8u);  // carved from a few large blocks, not one allocation each
    for (const Live& l : live) allocator.free(l.allocation);
    const auto after = allocator.stats();
    EXPECT_EQ(after.allocations, baseline.allocations);
    EXPECT_EQ(after.used, 0u);

    // Freed space merges back: a block-sized run fits again without a new block.
    VkMemoryRequirements big{};
    // Two halves add up to one whole block, so together they test for long free runs. Space left
    // in the fragments of the random rounds would be too broken up to hold them.
    big.size = vk::Allocator::block_size / 2;
    big.alignment = 256;
    big.memoryTypeBits = ~0u;
    // Read after everything was freed, so blocks the allocator has kept are already in the count
    // and the check allows at most one more.
    const auto blocks_before = allocator.stats().blocks;
    auto a = allocator.allocate(big, vk::MemoryUsage::GpuOnly, vk::ResourceKind::Linear);
    auto b = allocator.allocate(big, vk::MemoryUsage::GpuOnly, vk::ResourceKind::Linear);
    ASSERT_TRUE(a && b);
    EXPECT_LE(allocator.stats().blocks, blocks_before + 1);
    allocator.free(*a);
    allocator.free(*b);
    EXPECT_EQ(d.validation_messages.load(), 0u);
}

TEST(Allocator, StagingMemoryIsItsOwnAndGoesWithItsBuffer) {
    // Staging carved from a block would leave the block held (and, on the software device, resident) once
    // the upload is done; its own allocation goes back when freed.
    vk::Device& d = device();
    vk::Allocator allocator(d, false);
    VkMemoryRequirements req{};
    // 4 MiB, a size that the reserved total below must grow by exactly. Carving it from a block
    // would change that total by a whole block or by nothing.
    req.size = 4u << 20;
    req.alignment = 256;
    req.memoryTypeBits = ~0u;
    const auto before = allocator.stats();
    auto staging = allocator.allocate(req, vk::MemoryUsage::Staging, vk::ResourceKind::Linear);
    ASSERT_TRUE(staging) << staging.error();
    EXPECT_TRUE(staging->dedicated);
    EXPECT_NE(staging->mapped, nullptr);
    EXPECT_EQ(allocator.stats().reserved, before.reserved + req.size);
    allocator.free(*staging);
    // Both totals must return to their starting values as soon as the allocation is freed, while
    // the allocator itself is still alive.
    EXPECT_EQ(allocator.stats().reserved, before.reserved);
    EXPECT_EQ(allocator.stats().blocks, before.blocks);
}

TEST(Allocator, LargeImagesGetTheirOwnMemoryAndGiveItBack) {
    // A match's render targets and textures, carved from a kept block, would leave the block's pages they
    // touched held after the match.
    vk::Device& d = device();
    vk::Allocator allocator(d, false);
    // The half-float target takes 8 bytes a pixel, about 7 MiB, and the 512 by 512 texture takes 4
    // bytes a pixel, 1 MiB. The 256 by 256 one needs only about 256 KiB and is expected to come
    // from a block, so the cases lie on both sides of the limit.
    const struct {
        VkExtent2D extent;
        VkFormat format;
        bool own;
    } cases[] = {
        {{1280, 720}, VK_FORMAT_R16G16B16A16_SFLOAT, true},  // a scene target
        {{512, 512}, VK_FORMAT_R8G8B8A8_SRGB, true},         // 1 MiB
        {{256, 256}, VK_FORMAT_R8G8B8A8_SRGB, false},
    };
    for (const auto& c : cases) {
        const auto before = allocator.stats();
        auto texture = vk::create_texture(d, allocator, c.extent, c.format, VK_IMAGE_USAGE_SAMPLED_BIT);
        ASSERT_TRUE(texture) << texture.error();
        EXPECT_EQ(texture->allocation.dedicated, c.own) << c.extent.width;
        vk::destroy_texture(d, allocator, *texture);
        // Only images with their own memory must give it back at once. A block that served the
        // small texture may stay reserved, though nothing in it counts as used any more.
        if (c.own) {
            EXPECT_EQ(allocator.stats().reserved, before.reserved) << c.extent.width;
            EXPECT_EQ(allocator.stats().blocks, before.blocks) << c.extent.width;
        }
    }
    EXPECT_EQ(allocator.stats().used, 0u);
    EXPECT_EQ(d.validation_messages.load(), 0u);
}

TEST(Allocator, LargeRequestsGetTheirOwnMemoryAndBuffersBind) {
    vk::Device& d = device();
    vk::Allocator allocator(d, true);
    EXPECT_FALSE(allocator.gpu_memory_is_mappable());  // staging forced
    // 40u << 20 is 40 MiB, asked for as a buffer, so the dedicated path is covered for buffers as
    // well as for images.
    auto big = vk::create_buffer(d, allocator, 40u << 20, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, vk::MemoryUsage::GpuOnly);
    ASSERT_TRUE(big) << big.error();
    EXPECT_TRUE(big->allocation.dedicated);
    auto upload = vk::create_buffer(d, allocator, 1000, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, vk::MemoryUsage::Upload);
    ASSERT_TRUE(upload);
    ASSERT_NE(upload->allocation.mapped, nullptr);
    // Index 999 is the last of the 1000 bytes, so the write needs the mapping to reach the end of
    // the buffer.
    upload->allocation.mapped[999] = std::byte{42};
    // 32 by 32 at 4 bytes is about 4 KiB, well under the sizes that get their own memory, so the
    // comparison below is about block sharing.
    auto texture = vk::create_texture(d, allocator, {32, 32}, VK_FORMAT_R8G8B8A8_SRGB, VK_IMAGE_USAGE_SAMPLED_BIT);
    ASSERT_TRUE(texture);
    // Images and buffers never share a block.
    EXPECT_NE(texture->allocation.memory, upload->allocation.memory);
    vk::destroy_buffer(d, allocator, *big);
    vk::destroy_buffer(d, allocator, *upload);
    vk::destroy_texture(d, allocator, *texture);
    EXPECT_EQ(allocator.stats().used, 0u);
    // Binding a buffer or image at a wrong offset or to an unsuitable memory type is a validation
    // error, so a zero count also covers the binds done while creating these resources.
    EXPECT_EQ(d.validation_messages.load(), 0u);
}

}  // namespace
