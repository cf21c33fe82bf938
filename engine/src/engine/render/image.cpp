/*
 * Makes images in memory: one filled with a single colour at four bytes a pixel, and one for a
 * camera that holds just a size and a format.
 */
#include "engine/render/image.hpp"

namespace engine {

std::size_t bytes_per_pixel(ImageFormat format) { return format == ImageFormat::Rgba16Float ? 8 : 4; }

Image solid_image(std::uint32_t width, std::uint32_t height, ImageFormat format, std::uint8_t r, std::uint8_t g,
                  std::uint8_t b, std::uint8_t a) {
    Image image;
    image.width = width;
    image.height = height;
    // The fill writes one byte per channel, so a half-float request becomes Rgba8Unorm, else the
    // data would be half what bytes_per_pixel gives.
    image.format = format == ImageFormat::Rgba16Float ? ImageFormat::Rgba8Unorm : format;
    image.data.resize(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < image.data.size(); i += 4) {
        image.data[i] = std::byte(r);
        image.data[i + 1] = std::byte(g);
        image.data[i + 2] = std::byte(b);
        image.data[i + 3] = std::byte(a);
    }
    return image;
}

Image render_target_image(std::uint32_t width, std::uint32_t height, ImageFormat format) {
    Image image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.render_target = true;
    return image;
}

}  // namespace engine
