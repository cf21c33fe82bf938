// The stone texture: fixed bytes, seamless edges, a normal map that points out.
#include "game_state/playing/3d/value_noise.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace velmorin::game_state::playing::three_d {
namespace {

// Checks the generated colour and normal images byte by byte, without drawing them. The at helper
// reads single channels for all three tests, and lattice_hash supplies values computed apart from
// the generator. The tests cover repeatability and image settings, the exact colour relations of
// the first pixel, and the step across the wrapped edges.
constexpr std::uint32_t n = value_noise_size;

// Pixels are stored row by row with four bytes each, so x = 2, y = 1, channel 3 is byte (n + 2) *
// 4 + 3. The row length is taken to be n, so it only fits images of that width.
std::uint8_t at(const engine::Image& image, std::uint32_t x, std::uint32_t y, int channel) {
    return std::to_integer<std::uint8_t>(image.data[(std::size_t(y) * n + x) * 4 + std::size_t(channel)]);
}

// The lattice hash, written out once more so the first pixel is checked against it.
float lattice_hash(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    // Unsigned overflow wraps and is part of the hash. At a = b = 0 both products vanish and h
    // starts as the seed alone.
    std::uint32_t h = a * 0x27D4EB2Du + b * 0x165667B1u + seed;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    // Folding the upper half onto the lower leaves 16 bits, so the result runs from 0 to 1 with
    // both ends included.
    return float((h >> 16) ^ (h & 0xFFFFu)) / 65535.0f;
}

TEST(ValueNoise, TwoCallsGiveTheSameOpaqueImages) {
    engine::Assets<engine::Image> store;
    auto [colour_a, normal_a] = value_noise_texture(store);
    auto [colour_b, normal_b] = value_noise_texture(store);
    EXPECT_NE(colour_a.index, colour_b.index) << "each call adds two images";
    const engine::Image& colour = *store.get(colour_a);
    const engine::Image& normal = *store.get(normal_a);
    EXPECT_EQ(colour.data, store.get(colour_b)->data);
    EXPECT_EQ(normal.data, store.get(normal_b)->data);

    // Colour bytes are decoded from sRGB when sampled, while normals are plain vectors that such a
    // decoding would bend.
    EXPECT_EQ(colour.format, engine::ImageFormat::Rgba8Srgb);
    EXPECT_EQ(normal.format, engine::ImageFormat::Rgba8Unorm);
    for (const engine::Image* image : {&colour, &normal}) {
        EXPECT_EQ(image->width, n);
        EXPECT_EQ(image->height, n);
        // The size is asserted before any pixel is read, since at does no bounds check of its own.
        ASSERT_EQ(image->data.size(), std::size_t(n) * n * 4);
        EXPECT_EQ(image->sampler.address_u, engine::AddressMode::Repeat);
        EXPECT_EQ(image->sampler.address_v, engine::AddressMode::Repeat);
        EXPECT_EQ(image->sampler.address_w, engine::AddressMode::Repeat);
        EXPECT_EQ(image->sampler.mipmap_filter, engine::FilterMode::Linear);
        for (std::uint32_t y = 0; y < n; ++y)
            for (std::uint32_t x = 0; x < n; ++x) ASSERT_EQ(at(*image, x, y, 3), 255);
    }
    // Normals point out of the surface, and the stone is not flat.
    std::set<std::uint8_t> reds;
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            // A normal map packs -1 to 1 into a byte, so 127 is a z of about 0 and anything lower
            // would point into the surface.
            EXPECT_GE(at(normal, x, y, 2), 127);
            reds.insert(at(colour, x, y, 0));
        }
    EXPECT_GT(reds.size(), 20u);
}

TEST(ValueNoise, TheFirstPixelCarriesTheTintOfTheLatticeOrigin) {
    const auto [colour, normal] = value_noise_images();
    // At the origin every noise is its lattice value, so the tint is known and
    // the channel ratios follow from it whatever the height.
    const float tint = lattice_hash(0, 0, 0x1715609Du) - 0.5f;
    const float red = float(at(colour, 0, 0, 0)), green = float(at(colour, 0, 0, 1)), blue = float(at(colour, 0, 0, 2));
    // All channels share one brightness factor, which cancels in a ratio. A tint of 0 would give
    // 0.55 / 0.5 = 1.1 here and 1.04 for green; the 0.02 leaves room for rounding to bytes.
    EXPECT_NEAR(red / blue, (tint * 0.1f + 0.55f) / (tint * -0.06f + 0.5f), 0.02f);
    EXPECT_NEAR(green / blue, (tint * 0.04f + 0.52f) / (tint * -0.06f + 0.5f), 0.02f);
    // The four weights add up to 1, so fbm stays within 0 to 1 like the hash itself.
    const float fbm = lattice_hash(0, 0, 0x9E3779B9u) * 0.5f + lattice_hash(0, 0, 0x3C6EF372u) * 0.25f +
                      lattice_hash(0, 0, 0xDAA66D2Bu) * 0.15f + lattice_hash(0, 0, 0x78DDE6E4u) * 0.1f;
    // The crack term adds 0 to 0.55 to the height.
    const float g_low = fbm * 0.45f * 0.75f + 0.45f;
    const float g_high = (fbm * 0.45f + 0.55f) * 0.75f + 0.45f;
    // One byte step of slack, as the conversion to a byte may round down.
    EXPECT_GE(blue + 1.0f, (tint * -0.06f + 0.5f) * g_low * 255.0f);
    EXPECT_LE(blue, (tint * -0.06f + 0.5f) * g_high * 255.0f);
}

TEST(ValueNoise, OppositeEdgesMeetLikeNeighbours) {
    const auto [colour, normal] = value_noise_images();
    for (const engine::Image* image : {&colour, &normal}) {
        for (int channel = 0; channel < 3; ++channel) {
            // inner is the steepest step between neighbours inside the image, and the seams are
            // held to it. If it is 12, a seam step of 9 passes and one of 30 would show as a line
            // when the texture repeats.
            int inner = 0, seam_x = 0, seam_y = 0;
            for (std::uint32_t a = 0; a < n; ++a) {
                // Stops one short of the edge so that the wrapped pair is left out of inner;
                // otherwise a bad seam would raise its own limit.
                for (std::uint32_t b = 0; b + 1 < n; ++b) {
                    inner = std::max(inner, std::abs(at(*image, b, a, channel) - at(*image, b + 1, a, channel)));
                    inner = std::max(inner, std::abs(at(*image, a, b, channel) - at(*image, a, b + 1, channel)));
                }
                // Under repeat addressing column n - 1 is followed by column 0, which makes these
                // two neighbours on a tiled surface.
                seam_x = std::max(seam_x, std::abs(at(*image, n - 1, a, channel) - at(*image, 0, a, channel)));
                seam_y = std::max(seam_y, std::abs(at(*image, a, n - 1, channel) - at(*image, a, 0, channel)));
            }
            EXPECT_LE(seam_x, inner) << "channel " << channel;
            EXPECT_LE(seam_y, inner) << "channel " << channel;
        }
    }
}

}  // namespace
}  // namespace velmorin::game_state::playing::three_d
