#pragma once
// The renderer's file types: PNG images and SPIR-V shaders.
#include <cstddef>
#include <span>

#include "engine/app/app.hpp"
#include "engine/core/result.hpp"
#include "engine/render/image.hpp"
#include "engine/render/shader.hpp"

namespace engine {

// sRGB unless `linear`. The file is checked with `scan_png` first, so an image
// wider or taller than kMaxImageSide, or one whose decoding would hold more
// than kMaxImageDecodeBytes, is refused before any pixel is decoded;
// `decoded_bytes` receives the most the decoding held at once, the image
// handed back included (0 on a refusal).
Result<Image> decode_png(std::span<const std::byte> bytes, bool linear, std::size_t* decoded_bytes = nullptr);
Result<ShaderSource> decode_spirv(std::span<const std::byte> bytes);

// Registers the image and shader loaders with the app's asset server, and lets
// custom materials start their shader loads. Add after `AssetPlugin`.
struct RenderLoadersPlugin {
    void build(App& app) const;
};

}  // namespace engine
