#pragma once
// The driver's pipeline cache kept between runs. The driver's own data travels inside a
// wrapper of ours that names the device and driver it came from and carries its length and a
// checksum: a file cut short, corrupt, or from another driver or device is refused, since a
// driver handed such data may misbehave.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "engine/core/result.hpp"

namespace engine::vk {

struct PipelineCacheOrigin {
    std::uint32_t vendor_id = 0;
    std::uint32_t device_id = 0;
    std::uint32_t driver_version = 0;
    std::array<std::uint8_t, VK_UUID_SIZE> cache_uuid{};
    bool operator==(const PipelineCacheOrigin&) const = default;
};

PipelineCacheOrigin pipeline_cache_origin(const VkPhysicalDeviceProperties& properties);

// Every driver's data starts with this header; data no longer holds no pipeline.
inline constexpr std::size_t vulkan_cache_header_bytes = 32;
// A larger file is refused unread.
inline constexpr std::uintmax_t max_pipeline_cache_file_bytes = 256u << 20;

std::vector<std::byte> wrap_pipeline_cache(const PipelineCacheOrigin& origin, std::span<const std::byte> data);
// The driver's data, or why the file is refused.
Result<std::vector<std::byte>> unwrap_pipeline_cache(const PipelineCacheOrigin& origin,
                                                     std::span<const std::byte> file);

// The file's driver data, or why there is none to use (no file is a reason too).
Result<std::vector<std::byte>> read_pipeline_cache_file(const std::filesystem::path& path,
                                                        const PipelineCacheOrigin& origin);
// Written whole or not at all, and only when `data` holds more than its header: returns whether
// it was written, or why the write failed.
Result<bool> write_pipeline_cache_file(const std::filesystem::path& path, const PipelineCacheOrigin& origin,
                                       std::span<const std::byte> data);

}  // namespace engine::vk
