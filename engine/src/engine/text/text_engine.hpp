#pragma once
// Fonts, shaping, line breaking and the glyph atlas. FreeType rasterises, HarfBuzz shapes, ICU finds line
// break opportunities; their headers stay in the .cpp files.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/result.hpp"
#include "engine/text/glyph_atlas.hpp"

namespace engine {

using FontId = uint32_t;
inline constexpr FontId kDefaultFont = 0;  // the built-in font; always present

struct FontOptions {
    bool disable_ligatures = false;  // turns the `liga` and `calt` features off
};

enum class TextJustify : uint8_t { Left, Center, Right };

enum class TextWidthKind : uint8_t { Definite, MinContent, MaxContent };

struct TextWidth {
    TextWidthKind kind = TextWidthKind::MaxContent;
    float value = 0.0f;
};

struct LaidGlyph {
    FontId font = 0;
    uint32_t glyph = 0;          // glyph index in the font; kFallbackGlyph for a missing character
    glm::vec2 pen{0.0f};         // pen position on the baseline, px from the text box's top-left
    uint32_t line = 0;
    uint32_t cluster = 0;        // byte offset of the character in the text
};

struct TextLine {
    float width = 0.0f;          // without trailing spaces
    float x = 0.0f;              // left edge after justification
    float baseline = 0.0f;
    uint32_t glyph_begin = 0, glyph_count = 0;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<TextLine> lines;
    glm::vec2 size{0.0f};        // widest line, and the lines' total height
    float line_height = 0.0f;
};

// A glyph quad ready to draw: the rectangle relative to the text box and its place in the atlas.
struct GlyphQuad {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};
    glm::vec4 uv{0.0f};          // texel rectangle (x0, y0, x1, y1)
};

struct TextMesh;
struct TextMeshOptions;

class TextEngine {
public:
    TextEngine();   // loads the built-in default font, shaped with ligatures off
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // Bytes of a TrueType or OpenType font; the engine keeps its own copy.
    Result<FontId> load_font(std::span<const uint8_t> bytes, FontOptions options = {});
    bool has_font(FontId font) const;
    // Whether the font maps the character (a code point) to a glyph of its own.
    bool has_glyph(FontId font, char32_t character) const;

    // Lays out the text at `size_px`: "\n" ends a line; with a width the lines wrap at break opportunities
    // and are justified within it. An unknown font draws with the default font.
    TextLayout layout(std::string_view text, FontId font, float size_px, std::optional<float> max_width,
                      TextJustify justify = TextJustify::Left);
    // Min-content is the widest unbreakable piece, max-content the widest paragraph on one line.
    glm::vec2 measure(std::string_view text, FontId font, float size_px, TextWidth width);
    // Rasterises what is not in the atlas yet and returns the quads, pixel-snapped.
    void quads(const TextLayout& layout, float size_px, std::vector<GlyphQuad>& out);

    GlyphAtlas& atlas();
    const GlyphAtlas& atlas() const;

    struct Impl;

private:
    friend Result<TextMesh> build_text_mesh(TextEngine&, std::string_view, FontId, const TextMeshOptions&);
    std::unique_ptr<Impl> impl_;
};

// The built-in font's bytes (compiled into the program).
std::span<const uint8_t> default_font_bytes();

}  // namespace engine
