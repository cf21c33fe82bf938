/*
 * Turns each character into a small bit pattern and writes its set bits as opaque squares into the
 * image's RGBA bytes. The lookup handles case and unknown characters, while the drawing loop
 * handles scaling, clipping and the step to the next character.
 */
#include "font.hpp"

#include <array>
#include <cctype>

namespace viewer {

namespace {

// Five rows of three bits, the left pixel in bit 2.
using Glyph = std::array<std::uint8_t, 5>;

constexpr std::array<Glyph, 26> letters{{
    {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6}, {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
    {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5}, {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7},
    {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5}, {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5},
    {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2}, {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5},
    {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},
}};

constexpr std::array<Glyph, 10> digits{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {6, 1, 2, 4, 7}, {6, 1, 2, 1, 6}, {5, 5, 7, 1, 1},
    {7, 4, 6, 1, 6}, {3, 4, 6, 5, 2}, {7, 1, 2, 2, 2}, {2, 5, 2, 5, 2}, {2, 5, 3, 1, 6},
}};

Glyph glyph(char c) {
    // A plain char may be negative, which std::toupper must not be given, hence the cast before
    // the call.
    const unsigned char u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'Z') return letters[u - 'A'];
    if (u >= '0' && u <= '9') return digits[u - '0'];
    switch (u) {
        case '.': return {0, 0, 0, 0, 2};
        case '_': return {0, 0, 0, 0, 7};
        case '-': return {0, 0, 7, 0, 0};
        case ':': return {0, 2, 0, 2, 0};
        default: return {0, 0, 0, 0, 0};
    }
}

}  // namespace

void draw_text(engine::RgbaImage& image, std::uint32_t x, std::uint32_t y, std::string_view text, TextStyle style) {
    for (char c : text) {
        const Glyph g = glyph(c);
        for (std::uint32_t row = 0; row < 5; ++row)
            for (std::uint32_t col = 0; col < 3; ++col) {
                // Column 0 tests bit value 4, column 1 tests 2 and column 2 tests 1; clear bits
                // leave the image beneath untouched.
                if (!(g[row] & (4 >> col))) continue;
                for (std::uint32_t dy = 0; dy < style.scale; ++dy)
                    for (std::uint32_t dx = 0; dx < style.scale; ++dx) {
                        const std::uint32_t px = x + col * style.scale + dx, py = y + row * style.scale + dy;
                        // Clipping is per pixel, so a character that crosses the edge is still
                        // partly drawn.
                        if (px >= image.width || py >= image.height) continue;
                        std::uint8_t* p = &image.pixels[(std::size_t(py) * image.width + px) * 4];
                        p[0] = style.r, p[1] = style.g, p[2] = style.b, p[3] = 255;
                    }
            }
        // Blanks advance too. At scale 2 the step is 8 px: 6 px of glyph and a 2 px gap.
        x += glyph_advance(style.scale);
    }
}

}  // namespace viewer
