/*
 * Writes an RGBA8 readback to disk as a PNG through stb, turning unusable sizes and failed writes
 * into error results.
 */
#include "engine/render/png.hpp"

#include <stb_image_write.h>

namespace engine {

Result<void> write_png(const std::string& path, const RgbaImage& image) {
    // A 2 x 2 image must hold exactly 16 bytes.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return unexpected(std::string("the image is empty or its size does not match its pixels"));
    if (!stbi_write_png(path.c_str(), int(image.width), int(image.height), 4, image.pixels.data(), int(image.width * 4)))
        return unexpected("cannot write " + path);
    return {};
}

}  // namespace engine
