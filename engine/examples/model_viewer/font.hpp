#pragma once
// A 3 x 5 pixel font (capitals, digits, a few signs) for the sheet's labels,
// drawn straight into the read-back image.
#include <cstdint>
#include <string_view>

#include "engine/render/image.hpp"

namespace viewer {

struct TextStyle {
    std::uint32_t scale = 2;  // screen px per font px
    std::uint8_t r = 230, g = 230, b = 230;
};

// Advance of one character, in px.
constexpr std::uint32_t glyph_advance(std::uint32_t scale) { return 4 * scale; }

// Draws `text` (lower case shown as capitals, unknown characters as blanks)
// with its top left at (x, y), clipped to the image.
void draw_text(engine::RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, TextStyle style = {});

}  // namespace viewer
