/*
 * Registers a loader for .ttf and .otf assets that accepts or refuses the bytes by their leading
 * signature.
 */
#include "engine/text/font_loader.hpp"

#include <cstring>
#include <string>

#include "engine/asset_server/server.hpp"

namespace engine {

Result<FontSource> check_font(std::span<const std::byte> bytes) {
    // Must come first: the signature tests below read four bytes unconditionally.
    if (bytes.size() < 12) return unexpected(std::string("not a font: too short"));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    bool truetype = b[0] == 0x00 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00;
    bool opentype = std::memcmp(b, "OTTO", 4) == 0 || std::memcmp(b, "true", 4) == 0;
    // Either signature passes whatever the file extension; the tables behind it are not parsed
    // here.
    if (!truetype && !opentype) return unexpected(std::string("not a TrueType or OpenType font"));
    return FontSource{bytes};
}


void FontLoaderPlugin::build(App& app) const {
    app.world().resource<AssetServer>().register_loader<FontSource>(
        {".ttf", ".otf"}, [](std::span<const std::byte> bytes, LoadContext&) { return check_font(bytes); });
}

}  // namespace engine
