#pragma once
#include "core/result.hpp"
#include "render/image.hpp"

#include <string>

namespace engine {

// Writes an RGBA8 readback as a PNG file.
Result<void> write_png(const std::string& path, const RgbaImage& image);

}  // namespace engine
