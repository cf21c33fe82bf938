#pragma once
// PNG files: writing readbacks, and a walk over a file's chunks that every PNG
// decoder of the engine makes before stb sees the bytes. stb trusts chunk
// lengths and copies from a null buffer on an empty IDAT; the walk checks the
// structure and the size first, so a refusal costs no pixel memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/result.hpp"
#include "engine/render/image.hpp"

namespace engine {

// Writes an RGBA8 readback as a PNG file.
Result<void> write_png(const std::string& path, const RgbaImage& image);

// The largest image side any decoder of ours accepts. The game's largest image
// is 2848 pixels tall; 4096 x 4096 RGBA is 64 MiB.
inline constexpr std::uint32_t kMaxImageSide = 4096;

// What decoding one image may hold at once: a 4096 x 4096 RGBA image, its
// inflated rows and the copy handed on, with room for the compressed data.
inline constexpr std::size_t kMaxImageDecodeBytes =
    3 * std::size_t(kMaxImageSide) * kMaxImageSide * 4 + (std::size_t(16) << 20);

struct PngScan {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t color_type = 0;
    bool interlaced = false;
    bool empty_idat = false;     // some IDAT chunk holds no bytes: decode `without_empty_idat`
    std::size_t data_bytes = 0;  // in the IDAT chunks together
};

namespace png_detail {
inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline bool is(const std::uint8_t* type, const char* name) {
    return type[0] == std::uint8_t(name[0]) && type[1] == std::uint8_t(name[1]) && type[2] == std::uint8_t(name[2]) &&
           type[3] == std::uint8_t(name[3]);
}
inline constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
}  // namespace png_detail

inline bool looks_like_png(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (bytes[std::size_t(i)] != png_detail::signature[i]) return false;
    return true;
}

// Signature, IHDR first, every chunk inside the file up to IEND, some image
// data, and a size within `max_side` on both axes. Reads no pixel data.
inline Result<PngScan> scan_png(std::span<const std::uint8_t> bytes, std::uint32_t max_side = kMaxImageSide) {
    using namespace png_detail;
    if (!looks_like_png(bytes)) return unexpected(std::string("not a PNG file"));
    PngScan scan;
    std::size_t at = 8;
    bool header = false, data = false;
    for (;;) {
        if (bytes.size() - at < 12) return unexpected(std::string("the PNG file is cut short"));
        const std::uint32_t length = be32(&bytes[at]);
        const std::uint8_t* type = &bytes[at + 4];
        if (length > 0x7fffffffu || length > bytes.size() - at - 12)
            return unexpected(std::string("a PNG chunk runs past the end of the file"));
        const std::uint8_t* body = &bytes[at + 8];
        if (!header) {
            if (!is(type, "IHDR") || length != 13) return unexpected(std::string("the PNG file does not start with its header"));
            scan.width = be32(body);
            scan.height = be32(body + 4);
            scan.bit_depth = body[8];
            scan.color_type = body[9];
            scan.interlaced = body[12] != 0;
            if (scan.width == 0 || scan.height == 0) return unexpected(std::string("the PNG image has no pixels"));
            if (scan.width > max_side || scan.height > max_side)
                return unexpected("the PNG image is " + std::to_string(scan.width) + " x " + std::to_string(scan.height) +
                                  " pixels, more than the " + std::to_string(max_side) + " x " + std::to_string(max_side) +
                                  " we take");
            header = true;
        } else if (is(type, "IDAT")) {
            if (length == 0) scan.empty_idat = true;
            else data = true;
            scan.data_bytes += length;
        } else if (is(type, "IEND")) {
            break;
        }
        at += 12 + std::size_t(length);
    }
    if (!data) return unexpected(std::string("the PNG file holds no image data"));
    return scan;
}

// The least that decoding the file to RGBA at 8 bits holds at once, from its
// header: the compressed data while it is inflated; the inflated rows beside
// the image at the file's depth; the 16-bit image beside its 8-bit copy; and
// the result beside the copy the caller keeps. A file whose least does not fit
// is refused before any of it is made (the decoder's hooks bound the rest).
inline std::size_t png_decode_bytes(const PngScan& scan) {
    const std::size_t pixels = std::size_t(scan.width) * scan.height;
    const std::size_t channels = scan.color_type == 2 ? 3 : scan.color_type == 4 ? 2 : scan.color_type == 6 ? 4 : 1;
    const std::size_t sample_bytes = scan.bit_depth == 16 ? 2 : 1;
    const std::size_t row_bytes = (std::size_t(scan.width) * channels * scan.bit_depth + 7) / 8;
    const std::size_t inflated = std::size_t(scan.height) * (row_bytes + 1);
    const std::size_t result = pixels * 4;
    return std::max({scan.data_bytes + inflated, inflated + pixels * channels * sample_bytes,
                     sample_bytes == 2 ? pixels * 4 * 2 + result : 0, 2 * result});
}

// The file up to IEND with its empty IDAT chunks left out; for a file
// `scan_png` accepted.
inline std::vector<std::uint8_t> without_empty_idat(std::span<const std::uint8_t> bytes) {
    using namespace png_detail;
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + 8);
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::size_t length = be32(&bytes[at]);
        const std::uint8_t* type = &bytes[at + 4];
        if (length > bytes.size() - at - 12) break;
        const std::size_t chunk = 12 + length;
        if (!(length == 0 && is(type, "IDAT"))) out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + chunk));
        if (is(type, "IEND")) break;
        at += chunk;
    }
    return out;
}

}  // namespace engine
