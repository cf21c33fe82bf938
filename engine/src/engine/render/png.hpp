#pragma once
#include "engine/core/result.hpp"
#include "engine/render/image.hpp"

#include <string>

namespace engine {

// Writes an RGBA8 readback as a PNG file.
Result<void> write_png(const std::string& path, const RgbaImage& image);

}  // namespace engine
