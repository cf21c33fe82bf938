/*
 * Paints the battle's stone in code as a colour image and a matching normal map. A first pass
 * fills a height field and a tint field from hashed lattice noise and a crack pattern; a second
 * pass turns height into brightness and the slope between neighbouring heights into normals, so it
 * cannot start until the height field is complete. Lattice coordinates wrap at the image's edge,
 * which lets the Repeat sampler tile both images without a seam. The hashes take integers and
 * fixed seeds only, with no state kept between calls.
 */
#include "game_state/playing/3d/value_noise.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

constexpr std::uint32_t size = value_noise_size;
constexpr std::uint32_t column_factor = 668265261u;
constexpr std::uint32_t row_factor = 374761393u;

// Scrambles the key with shifts and wrapping unsigned multiplications, then folds the upper 16
// bits onto the lower. The folded value is at most 65535, so the result runs from 0 to 1, both
// included.
float hash_key(std::uint32_t key) {
    std::uint32_t h = key;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    const std::uint32_t r = (h >> 16) ^ (h & 0xFFFFu);
    return static_cast<float>(r) / 65535.0f;
}

float hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) { return hash_key(a * column_factor + b * row_factor + seed); }

// The % operator keeps the sign of the dividend, so negative cells need the correction: wrap(-1,
// 5) gets -1 from % and returns 4, the last column. The period must be positive.
std::int64_t wrap(std::int64_t value, std::int64_t period) {
    const std::int64_t r = value % period;
    return r < 0 ? r + period : r;
}

// The slope is zero at t = 0 and t = 1, so neighbouring lattice cells join without a visible
// crease.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Blends the hashed values of a cell's four corners, with period cells across the image. With
// period 4 the last pixel has u = 127/128 and x = 3.96875, so its right-hand corner is column 4,
// which wraps to column 0, the one the first pixel starts from.
float value_noise(float u, float w, std::int64_t period, std::uint32_t seed) {
    const float p = static_cast<float>(period);
    const float x = u * p;
    const float y = w * p;
    const float cx = std::floor(x);
    const float cy = std::floor(y);
    const float fx = smooth(x - cx);
    const float fy = smooth(y - cy);
    const auto ix = static_cast<std::int64_t>(cx);
    const auto iy = static_cast<std::int64_t>(cy);
    auto v = [&](std::int64_t a, std::int64_t b) {
        return hash(static_cast<std::uint32_t>(wrap(a, period)), static_cast<std::uint32_t>(wrap(b, period)), seed);
    };
    return lerp(lerp(v(ix, iy), v(ix + 1, iy), fx), lerp(v(ix, iy + 1), v(ix + 1, iy + 1), fx), fy);
}

// Each cell of a 5 by 5 grid holds one displaced point; f1 and f2 are the distances to the nearest
// and second nearest. Where they are equal the result is 0, which draws a dark line midway between
// two points, and it rises to at most 0.55. A difference of 0.1 gives sqrt(0.35) * 0.55, about
// 0.33.
float crack(float u, float w) {
    constexpr std::int64_t period = 5;
    const float px = u * static_cast<float>(period);
    const float py = w * static_cast<float>(period);
    const auto c = static_cast<std::int64_t>(std::floor(px));
    const auto r = static_cast<std::int64_t>(std::floor(py));
    float f1 = std::numeric_limits<float>::max();
    float f2 = std::numeric_limits<float>::max();
    for (std::int64_t rr = r - 1; rr <= r + 1; ++rr) {
        for (std::int64_t cc = c - 1; cc <= c + 1; ++cc) {
            // The hash takes the wrapped cell but the distance below takes the unwrapped one: the
            // point across the edge is the same point as on the far side, yet lies next to this
            // pixel.
            const std::uint32_t base = static_cast<std::uint32_t>(wrap(cc, period)) * column_factor +
                                       static_cast<std::uint32_t>(wrap(rr, period)) * row_factor;
            const float jx = hash_key(base + 0xCC623AF3u);
            const float jy = hash_key(base + 0x1FE68F02u);
            const float dx = px - (static_cast<float>(cc) + jx);
            const float dy = py - (static_cast<float>(rr) + jy);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < f1) {
                // The former nearest becomes the second nearest before it is overwritten.
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    }
    return std::sqrt(std::min(std::max((f2 - f1) * 3.5f, 0.0f), 1.0f)) * 0.55f;
}

std::byte channel(float v) {
    return static_cast<std::byte>(static_cast<std::uint8_t>(std::min(std::max(std::clamp(v, 0.0f, 1.0f) * 255.0f, 0.0f), 255.0f)));
}
// Maps -1..1 onto 0..255 and cuts off the fraction, so a component of 0 is stored as 127.
std::byte normal_channel(float c) {
    return static_cast<std::byte>(static_cast<std::uint8_t>(std::min(std::max((c * 0.5f + 0.5f) * 255.0f, 0.0f), 255.0f)));
}

engine::Image stone_image(engine::ImageFormat format, std::vector<std::byte> pixels) {
    engine::Image image;
    image.width = size;
    image.height = size;
    image.format = format;
    image.data = std::move(pixels);
    image.sampler.address_u = engine::AddressMode::Repeat;
    image.sampler.address_v = engine::AddressMode::Repeat;
    image.sampler.address_w = engine::AddressMode::Repeat;
    // The brazier and every board share the look; the pixels are cheap to keep.
    image.cpu_copy = engine::CpuCopy::Keep;
    return image;
}

}  // namespace

std::pair<engine::Image, engine::Image> value_noise_images() {
    constexpr std::uint32_t seed = 0x9E3779B9u;
    std::vector<float> height(std::size_t(size) * size);
    std::vector<float> tint(std::size_t(size) * size);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float w = static_cast<float>(y) / static_cast<float>(size);
            // The weights add up to 1, so fbm stays within 0 and 1, and the height below within 0
            // and 0.45 + 0.55 = 1.
            const float fbm = ((value_noise(u, w, 4, seed) * 0.5f + value_noise(u, w, 8, seed * 2u) * 0.25f) +
                               value_noise(u, w, 16, seed * 3u) * 0.15f) +
                              value_noise(u, w, 32, seed * 4u) * 0.1f;
            height[std::size_t(y) * size + x] = fbm * 0.45f + crack(u, w);
            tint[std::size_t(y) * size + x] = value_noise(u, w, 3, 0x1715609Du) - 0.5f;
        }
    }
    std::vector<std::byte> colour(std::size_t(size) * size * 4);
    std::vector<std::byte> normal(std::size_t(size) * size * 4);
    auto at = [&](std::uint32_t x, std::uint32_t y) { return height[std::size_t(y % size) * size + (x % size)]; };
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::size_t index = std::size_t(y) * size + x;
            // Brightness runs from 0.45 in the deepest crack to 1.2. The largest red is (0.05 +
            // 0.55) * 1.2 = 0.72, so no channel is cut off. A positive tint raises red and lowers
            // blue.
            const float g = height[index] * 0.75f + 0.45f;
            const float c = tint[index];
            std::byte* out = &colour[index * 4];
            out[0] = channel((c * 0.1f + 0.55f) * g);
            out[1] = channel((c * 0.04f + 0.52f) * g);
            out[2] = channel((c * -0.06f + 0.5f) * g);
            out[3] = std::byte{255};

            // Adding size - 1 instead of subtracting 1 keeps the unsigned coordinate from wrapping
            // below zero: x = 0 reads column 127. Left minus right tilts the normal away from the
            // rising side.
            const float m = (at(x + size - 1, y) - at(x + 1, y)) * 3.0f;
            const float n = (at(x, y + size - 1) - at(x, y + 1)) * 3.0f;
            const float k = 1.0f / std::sqrt(m * m + n * n + 1.0f);
            std::byte* nout = &normal[index * 4];
            nout[0] = normal_channel(m * k);
            nout[1] = normal_channel(n * k);
            nout[2] = normal_channel(k);
            nout[3] = std::byte{255};
        }
    }
    // Only the colour is stored as sRGB; the normals are plain numbers that an sRGB decode would
    // bend.
    return {stone_image(engine::ImageFormat::Rgba8Srgb, std::move(colour)),
            stone_image(engine::ImageFormat::Rgba8Unorm, std::move(normal))};
}

std::pair<engine::Handle<engine::Image>, engine::Handle<engine::Image>> value_noise_texture(
    engine::Assets<engine::Image>& images) {
    auto [colour, normal] = value_noise_images();
    engine::Handle<engine::Image> colour_handle = images.add(std::move(colour));
    engine::Handle<engine::Image> normal_handle = images.add(std::move(normal));
    return {colour_handle, normal_handle};
}

}  // namespace velmorin::game_state::playing::three_d
