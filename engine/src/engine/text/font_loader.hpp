#pragma once
// The loader of TrueType and OpenType font files.
#include <span>

#include "engine/app/app.hpp"
#include "engine/core/result.hpp"
#include "engine/text/font_source.hpp"

namespace engine {

Result<FontSource> check_font(std::span<const std::byte> bytes);

// Registers the font loader with the app's asset server. Add after `AssetPlugin`.
struct FontLoaderPlugin {
    void build(App& app) const;
};

}  // namespace engine
