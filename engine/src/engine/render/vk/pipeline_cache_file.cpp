/*
 * Saves Vulkan pipeline cache data to disk inside a wrapper that records which device and driver
 * made it, and gives it back only when that origin matches. Writing wraps the data and hands it to
 * the platform layer; reading loads the file and runs the checks in unwrap_pipeline_cache.
 * Wrapping and unwrapping must list the same fields in the same order, since nothing in the file
 * names them. Each failure comes back as a short reason, so a caller can carry on with an empty
 * cache.
 */
#include "engine/render/vk/pipeline_cache_file.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "engine/platform/platform.hpp"

namespace engine::vk {
namespace {

constexpr std::array<char, 8> magic{'V', 'L', 'M', 'P', 'I', 'P', 'E', 'S'};
// A file holding any other value is turned down, so this has to change whenever the wrapper's
// layout does.
constexpr std::uint32_t format_version = 1;
// magic, format version, vendor, device, driver version, cache UUID, data length, checksum
constexpr std::size_t wrapper_bytes = magic.size() + 4 * 4 + VK_UUID_SIZE + 8 + 8;

std::uint64_t checksum_of(std::span<const std::byte> data) {
    // FNV-1a: enough to tell a damaged file, which is all it is for.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::byte b : data) hash = (hash ^ std::to_integer<std::uint64_t>(b)) * 0x100000001b3ull;
    return hash;
}

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
template <class T>
void put(std::vector<std::byte>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(std::byte((value >> (8 * i)) & 0xff));
}

// Reads what put() wrote and moves the span past it, so the order of calls is the order of fields.
// There is no bounds check: the caller makes sure that sizeof(T) bytes remain.
template <class T>
T take(std::span<const std::byte>& in) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(std::to_integer<T>(in[i]) << (8 * i));
    in = in.subspan(sizeof(T));
    return value;
}

}  // namespace

PipelineCacheOrigin pipeline_cache_origin(const VkPhysicalDeviceProperties& properties) {
    PipelineCacheOrigin origin{properties.vendorID, properties.deviceID, properties.driverVersion, {}};
    std::copy(std::begin(properties.pipelineCacheUUID), std::end(properties.pipelineCacheUUID),
              origin.cache_uuid.begin());
    return origin;
}

// The wrapper takes 8 + 16 + 16 + 16 = 56 bytes, and the cache data follows unchanged.
std::vector<std::byte> wrap_pipeline_cache(const PipelineCacheOrigin& origin, std::span<const std::byte> data) {
    std::vector<std::byte> out;
    out.reserve(wrapper_bytes + data.size());
    for (char c : magic) out.push_back(std::byte(c));
    put<std::uint32_t>(out, format_version);
    put<std::uint32_t>(out, origin.vendor_id);
    put<std::uint32_t>(out, origin.device_id);
    put<std::uint32_t>(out, origin.driver_version);
    for (std::uint8_t b : origin.cache_uuid) out.push_back(std::byte(b));
    put<std::uint64_t>(out, data.size());
    put<std::uint64_t>(out, checksum_of(data));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Result<std::vector<std::byte>> unwrap_pipeline_cache(const PipelineCacheOrigin& origin,
                                                     std::span<const std::byte> file) {
    // Has to come first: the comparison and the fixed fields read below rely on these bytes being
    // there.
    if (file.size() < wrapper_bytes) return unexpected(std::string("cut short"));
    if (std::memcmp(file.data(), magic.data(), magic.size()) != 0) return unexpected(std::string("not a pipeline cache"));
    std::span<const std::byte> in = file.subspan(magic.size());
    if (take<std::uint32_t>(in) != format_version) return unexpected(std::string("another format"));
    PipelineCacheOrigin from;
    from.vendor_id = take<std::uint32_t>(in);
    from.device_id = take<std::uint32_t>(in);
    from.driver_version = take<std::uint32_t>(in);
    for (std::size_t i = 0; i < VK_UUID_SIZE; ++i) from.cache_uuid[i] = std::to_integer<std::uint8_t>(in[i]);
    in = in.subspan(VK_UUID_SIZE);
    // Checked before the data is looked at, so a driver update or another GPU is reported as such
    // and not as damage.
    if (from != origin) return unexpected(std::string("made by another driver or device"));
    const std::uint64_t length = take<std::uint64_t>(in);
    const std::uint64_t checksum = take<std::uint64_t>(in);
    // By now the span holds only the data, so its size must equal the recorded length exactly.
    // With 100 recorded, 90 bytes left is cut short and 110 is too long.
    if (length != in.size()) return unexpected(std::string(length > in.size() ? "cut short" : "longer than it says"));
    if (checksum_of(in) != checksum) return unexpected(std::string("damaged"));
    return std::vector<std::byte>(in.begin(), in.end());
}

Result<std::vector<std::byte>> read_pipeline_cache_file(const std::filesystem::path& path,
                                                        const PipelineCacheOrigin& origin) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return unexpected(error.message());
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > max_pipeline_cache_file_bytes) return unexpected(std::string("too large"));
    std::ifstream file(path, std::ios::binary);
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    // A read that ends early counts as failed, which covers a file that shrank after its size was
    // taken. An empty file passes here and is refused by the unwrapping as cut short.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return unexpected(std::string("unreadable"));
    return unwrap_pipeline_cache(origin, bytes);
}

// Returns true when a file was written, false when there was nothing worth saving, and an error
// when the directory or the file couldn't be written.
Result<bool> write_pipeline_cache_file(const std::filesystem::path& path, const PipelineCacheOrigin& origin,
                                       std::span<const std::byte> data) {
    // Data no longer than Vulkan's own header holds no pipelines, so any existing file is left as
    // it is.
    if (data.size() <= vulkan_cache_header_bytes) return false;
    std::error_code error;
    // Directories that already exist are not an error.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return unexpected(error.message());
    const std::vector<std::byte> wrapped = wrap_pipeline_cache(origin, data);
    error = platform::write_file_atomically(
        path, std::string_view(reinterpret_cast<const char*>(wrapped.data()), wrapped.size()));
    if (error) return unexpected(error.message());
    return true;
}

}  // namespace engine::vk
