#pragma once
// PNG files made for the decoders' tests: an image of zeros at any size, depth
// and interlace, or data that inflates far past the image its header claims.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace made_png {

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, 0);  // CRC: no decoder of ours checks it
}

struct Header {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bit_depth = 8;
    std::uint8_t color_type = 6;  // RGBA
    bool interlaced = false;
};

inline std::vector<std::uint8_t> file(const Header& h, const std::vector<std::uint8_t>& zlib) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, h.width);
    put32(ihdr, h.height);
    ihdr.insert(ihdr.end(), {h.bit_depth, h.color_type, 0, 0, std::uint8_t(h.interlaced ? 1 : 0)});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

// The bytes the image's rows inflate to, a filter byte before each row, pass by pass when interlaced.
inline std::size_t raw_bytes(const Header& h) {
    const std::size_t channels = h.color_type == 2 ? 3 : h.color_type == 4 ? 2 : h.color_type == 6 ? 4 : 1;
    auto rows = [&](std::size_t width, std::size_t height) {
        return width == 0 || height == 0 ? 0 : height * (1 + (width * channels * h.bit_depth + 7) / 8);
    };
    if (!h.interlaced) return rows(h.width, h.height);
    constexpr std::size_t x0[] = {0, 4, 0, 2, 0, 1, 0}, y0[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr std::size_t dx[] = {8, 8, 4, 4, 2, 2, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::size_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::size_t w = h.width > x0[pass] ? (h.width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
        const std::size_t ht = h.height > y0[pass] ? (h.height - y0[pass] + dy[pass] - 1) / dy[pass] : 0;
        total += rows(w, ht);
    }
    return total;
}

// A zlib stream that inflates to `count` zero bytes, in fixed codes: a zero,
// then copies of 258 bytes at distance 1 (13 bits each), then single zeros.
inline std::vector<std::uint8_t> zeros(std::size_t count) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::uint32_t bits = 0;
    int used = 0;
    auto put = [&](std::uint32_t value, int length) {  // least significant bit first
        for (int i = 0; i < length; ++i) {
            bits |= ((value >> i) & 1u) << used;
            if (++used == 8) {
                out.push_back(std::uint8_t(bits));
                bits = 0;
                used = 0;
            }
        }
    };
    auto code = [&](std::uint32_t value, int length) {  // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1u, 1);
    };
    put(1, 1);  // the last block
    put(1, 2);  // fixed codes
    std::size_t left = count;
    if (left > 0) {
        code(0x30, 8);  // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xc5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (used > 0) out.push_back(std::uint8_t(bits));
    // Adler-32 of zeros: A = 1, B = count.
    const std::uint32_t adler = std::uint32_t((count % 65521) << 16) | 1u;
    put32(out, adler);
    return out;
}

// An image of zeros, as its header says.
inline std::vector<std::uint8_t> image(const Header& h) { return file(h, zeros(raw_bytes(h))); }

}  // namespace made_png
