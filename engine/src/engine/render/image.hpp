#pragma once
// Images made at run time (icons, textures, render targets) with their sampler.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/mesh.hpp"  // CpuCopy

namespace engine {

enum class ImageFormat : std::uint8_t { Rgba8Srgb, Rgba8Unorm, Rgba16Float };

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDescriptor {
    AddressMode address_u = AddressMode::ClampToEdge;
    AddressMode address_v = AddressMode::ClampToEdge;
    AddressMode address_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Linear;
    FilterMode min_filter = FilterMode::Linear;
    FilterMode mipmap_filter = FilterMode::Linear;
    float lod_min_clamp = 0.0f;
    float lod_max_clamp = 32.0f;
    std::uint16_t anisotropy_clamp = 1;
    friend bool operator==(const SamplerDescriptor&, const SamplerDescriptor&) = default;
};

struct Image {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    ImageFormat format = ImageFormat::Rgba8Srgb;
    std::vector<std::byte> data;  // rows from the top; empty for a render target
    SamplerDescriptor sampler;
    bool render_target = false;   // a camera may draw into it
    // Once uploaded the pixels go (size and format stay) unless kept.
    CpuCopy cpu_copy = CpuCopy::Release;
    bool pixels_released = false;  // loaded, uploaded, then its CPU pixels dropped

    // A placeholder (an image still loading) has no pixels and is no render target.
    bool is_loaded() const { return !data.empty() || render_target || pixels_released; }
};

std::size_t bytes_per_pixel(ImageFormat format);

// A filled image of one colour (RGBA8 formats), e.g. the 1 x 1 white texture.
Image solid_image(std::uint32_t width, std::uint32_t height, ImageFormat format, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t a);
// A camera target: no pixel data, usable as a texture once drawn.
Image render_target_image(std::uint32_t width, std::uint32_t height, ImageFormat format);

// Readback of a drawn frame: RGBA8, rows from the top.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &pixels[(std::size_t(y) * width + x) * 4]; }
};

}  // namespace engine
