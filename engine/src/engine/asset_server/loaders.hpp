#pragma once
// The loaders of the files the game carries: PNG images, TTF fonts, MP3
// sounds and SPIR-V shaders. (Models have their own loader, with scenes.)
#include <span>

#include "engine/app/app.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/audio/audio.hpp"
#include "engine/render/image.hpp"

namespace engine {

// sRGB unless `linear`.
Result<Image> decode_png(std::span<const std::byte> bytes, bool linear);
Result<ShaderSource> decode_spirv(std::span<const std::byte> bytes);
Result<FontSource> check_font(std::span<const std::byte> bytes);

// Registers every loader with the app's asset server. Add after
// `AssetPlugin` (and after `AudioPlugin` for sounds to decode).
struct FileLoadersPlugin {
    void build(App& app) const;
};

}  // namespace engine
