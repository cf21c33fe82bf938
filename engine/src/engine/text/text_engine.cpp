/*
 * Turns text into positioned glyphs, sizes and atlas quads. Fonts sit in a list whose index is
 * their id, and construction loads the built-in one first so that index 0 can serve as the
 * fallback. Layout and measuring cut the text at newlines, take each paragraph's shaped segments
 * from a shared cache, and fill lines greedily. Quads come last: they rasterise a finished layout
 * through the glyph atlas and need the size it was made with, since the layout does not store it.
 */
#include "engine/text/text_engine.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/log/log.hpp"
#include "engine/text/text_engine_impl.hpp"

extern "C" {
extern const uint8_t velmorin_default_font_begin[];
extern const uint8_t velmorin_default_font_end[];
}

namespace engine {

std::span<const uint8_t> default_font_bytes() {
    return {velmorin_default_font_begin, static_cast<size_t>(velmorin_default_font_end - velmorin_default_font_begin)};
}

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        log::error(kLogTarget, "FreeType could not start");
        std::abort();
    }
    impl_->buffer = hb_buffer_create();
    UErrorCode status = U_ZERO_ERROR;
    impl_->breaker = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
    if (U_FAILURE(status)) {
        log::error(kLogTarget, "ICU line breaking is unavailable: {}", u_errorName(status));
        std::abort();
    }
    // Must be the first load, since the id is the list index and `kDefaultFont` is 0; it also
    // needs the FreeType library opened above.
    auto loaded = load_font(default_font_bytes(), FontOptions{true});
    if (!loaded || *loaded != kDefaultFont) {
        log::error(kLogTarget, "The built-in font does not load");
        std::abort();
    }
}

TextEngine::~TextEngine() = default;

Result<FontId> TextEngine::load_font(std::span<const uint8_t> bytes, FontOptions options) {
    auto font = std::make_unique<Font>();
    // FreeType and HarfBuzz both read this copy in place, so it has to outlive the face and the
    // blob.
    font->bytes.assign(bytes.begin(), bytes.end());
    if (font->bytes.empty() ||
        FT_New_Memory_Face(impl_->library, font->bytes.data(), static_cast<FT_Long>(font->bytes.size()), 0, &font->face) != 0) {
        log::warn(kLogTarget, "Ignoring a font that FreeType cannot read ({} bytes)", bytes.size());
        return unexpected(std::string("not a font FreeType can read"));
    }
    // `Font` has no destructor and is not in the list yet, so this path must release the face
    // itself.
    if (!FT_IS_SCALABLE(font->face)) {
        FT_Done_Face(font->face);
        log::warn(kLogTarget, "Ignoring a font without outlines");
        return unexpected(std::string("the font has no outlines"));
    }
    font->blob = hb_blob_create(reinterpret_cast<const char*>(font->bytes.data()), static_cast<unsigned>(font->bytes.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    font->hb_face = hb_face_create(font->blob, 0);
    font->hb_font = hb_font_create(font->hb_face);
    const unsigned upem = hb_face_get_upem(font->hb_face);
    font->units_per_em = static_cast<float>(upem ? upem : 1000);
    // With the scale equal to the em, HarfBuzz answers in font units and one `hb_font` serves
    // every size; `shape` multiplies by size / em.
    hb_font_set_scale(font->hb_font, static_cast<int>(font->units_per_em), static_cast<int>(font->units_per_em));
    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(font->hb_font, &extents) && extents.ascender != 0) {
        font->ascender = static_cast<float>(extents.ascender);
        font->descender = static_cast<float>(extents.descender);
        font->line_gap = static_cast<float>(extents.line_gap);
    } else {
        // FreeType's height runs from baseline to baseline, so the gap is what ascender and
        // descender leave: 1200 - 900 + (-250) = 50.
        font->ascender = static_cast<float>(font->face->ascender);
        font->descender = static_cast<float>(font->face->descender);
        font->line_gap = static_cast<float>(font->face->height - font->face->ascender + font->face->descender);
    }
    if (options.disable_ligatures) {
        for (const char* feature : {"liga=0", "calt=0"}) {
            hb_feature_t f;
            if (hb_feature_from_string(feature, -1, &f)) font->features.push_back(f);
        }
    }
    impl_->fonts.push_back(std::move(font));
    return static_cast<FontId>(impl_->fonts.size() - 1);
}

bool TextEngine::has_font(FontId font) const { return font < impl_->fonts.size() && impl_->fonts[font]; }

bool TextEngine::has_glyph(FontId font, char32_t character) const {
    if (!has_font(font)) return false;
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's missing-glyph slot, so a mapping to it counts as no glyph.
    return hb_font_get_nominal_glyph(impl_->fonts[font]->hb_font, character, &glyph) && glyph != 0;
}

TextLayout TextEngine::layout(std::string_view text, FontId font_id, float size_px, std::optional<float> max_width,
                              TextJustify justify) {
    TextLayout out;
    // The negated comparison also catches NaN, which `size_px <= 0` would let through.
    if (!(size_px > 0.0f) || !std::isfinite(size_px)) return out;
    font_id = impl_->resolve(font_id);
    Font& font = impl_->font_or_default(font_id);
    out.line_height = impl_->line_height(font, size_px);
    const float ascent = font.ascender * size_px / font.units_per_em;
    // Returned after the line height is set, so empty text has no lines but still reports how tall
    // one would be.
    if (text.empty()) return out;
    // The slack keeps rounding from wrapping text in a box of its own measured width: a 100 px box
    // takes a line of 100.005.
    const float limit = max_width ? *max_width + 0.01f : std::numeric_limits<float>::infinity();

    size_t start = 0;
    // `<=` lets text that ends in a newline produce a last empty paragraph: "a\n" gives two lines.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view paragraph = text.substr(start, end - start);
        // The reference points into the shape cache, which a later `shape` call may clear, so it
        // is used within this pass only.
        const Shaped& shaped = impl_->shape(paragraph, font_id, size_px);

        auto open_line = [&]() {
            TextLine line;
            line.glyph_begin = static_cast<uint32_t>(out.glyphs.size());
            line.baseline = static_cast<float>(out.lines.size()) * out.line_height + ascent;
            out.lines.push_back(line);
        };
        open_line();
        float pen = 0.0f;
        bool line_empty = true;
        for (const Segment& seg : shaped.segments) {
            // The first segment is taken however wide it is, so a long word overflows instead of
            // leaving a blank line. Trailing spaces may hang over: at pen 60 with limit 100.01, a
            // segment 44 wide and 40 trimmed fits, and the next one starts a line.
            if (!line_empty && pen + seg.trimmed > limit) {
                open_line();
                pen = 0.0f;
            }
            // Fetched after the wrap check, because `open_line` may reallocate the lines.
            TextLine& line = out.lines.back();
            float glyph_pen = pen;
            for (uint32_t g = seg.glyph_begin; g < seg.glyph_end; ++g) {
                LaidGlyph glyph;
                glyph.font = font_id;
                glyph.glyph = shaped.glyphs[g];
                // HarfBuzz offsets point up while layout y runs down, hence the subtraction.
                glyph.pen = {glyph_pen + shaped.x_offset[g], line.baseline - shaped.y_offset[g]};
                glyph.line = static_cast<uint32_t>(out.lines.size() - 1);
                glyph.cluster = static_cast<uint32_t>(start) + shaped.clusters[g];
                out.glyphs.push_back(glyph);
                glyph_pen += shaped.advance[g];
            }
            // Advance by whole segments, exactly as `measure` sums them, so both agree to the bit.
            line.width = pen + seg.trimmed;
            pen += seg.width;
            line.glyph_count = static_cast<uint32_t>(out.glyphs.size()) - line.glyph_begin;
            line_empty = false;
        }
        if (end == text.size()) break;
        start = end + 1;
    }

    float widest = 0.0f;
    for (const TextLine& line : out.lines) widest = std::max(widest, line.width);
    const float box = max_width ? *max_width : widest;
    const float factor = justify == TextJustify::Center ? 0.5f : justify == TextJustify::Right ? 1.0f : 0.0f;
    for (TextLine& line : out.lines) {
        // Lines of 100 and 60 px centred without a maximum width move by 0 and 20. A line wider
        // than the box stays at 0 and is not pulled left.
        line.x = std::max(0.0f, box - line.width) * factor;
        for (uint32_t g = line.glyph_begin; g < line.glyph_begin + line.glyph_count; ++g) out.glyphs[g].pen.x += line.x;
    }
    out.size = {widest, static_cast<float>(out.lines.size()) * out.line_height};
    return out;
}

glm::vec2 TextEngine::measure(std::string_view text, FontId font, float size_px, TextWidth width) {
    if (text.empty() || !(size_px > 0.0f) || !std::isfinite(size_px)) return glm::vec2(0.0f);
    font = impl_->resolve(font);
    const float line_height = impl_->line_height(impl_->font_or_default(font), size_px);
    auto for_each_paragraph = [&](auto&& visit) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            visit(impl_->shape(text.substr(start, end - start), font, size_px));
            if (end == text.size()) break;
            start = end + 1;
        }
    };
    float limit = std::numeric_limits<float>::infinity();
    if (width.kind == TextWidthKind::Definite) limit = std::max(0.0f, width.value) + 0.01f;
    if (width.kind == TextWidthKind::MinContent) {
        // A first pass finds the widest piece, and the fill below then wraps at that width, so
        // short neighbours may still share a line.
        float widest = 0.0f;
        for_each_paragraph([&](const Shaped& shaped) {
            for (const Segment& seg : shaped.segments) widest = std::max(widest, seg.trimmed);
        });
        limit = widest + 0.01f;
    }
    // The same greedy fill as `layout`, counting lines instead of placing glyphs.
    float widest = 0.0f;
    size_t lines = 0;
    for_each_paragraph([&](const Shaped& shaped) {
        ++lines;
        float pen = 0.0f, line_width = 0.0f;
        bool line_empty = true;
        for (const Segment& seg : shaped.segments) {
            if (!line_empty && pen + seg.trimmed > limit) {
                widest = std::max(widest, line_width);
                ++lines;
                pen = 0.0f;
            }
            line_width = pen + seg.trimmed;
            pen += seg.width;
            line_empty = false;
        }
        widest = std::max(widest, line_width);
    });
    return {widest, static_cast<float>(lines) * line_height};
}

void TextEngine::quads(const TextLayout& layout, float size_px, std::vector<GlyphQuad>& out) {
    for (const LaidGlyph& glyph : layout.glyphs) {
        std::optional<AtlasGlyph> entry = impl_->rasterise(glyph.font, glyph.glyph, size_px);
        if (!entry || entry->rect.width == 0 || entry->rect.height == 0) continue;
        GlyphQuad quad;
        // The bearing's y is negative upwards: pen (10.4, 20.3) with bearing (1, -12) snaps to
        // (11, 8), so texels meet whole pixels.
        quad.position = glm::vec2(std::round(glyph.pen.x + entry->bearing.x), std::round(glyph.pen.y + entry->bearing.y));
        quad.size = glm::vec2(static_cast<float>(entry->rect.width), static_cast<float>(entry->rect.height));
        // Kept in texels because a later glyph may grow the atlas: growth leaves rectangles in
        // place but changes what a normalised coordinate means.
        quad.uv = glm::vec4(static_cast<float>(entry->rect.x), static_cast<float>(entry->rect.y),
                            static_cast<float>(entry->rect.x + entry->rect.width), static_cast<float>(entry->rect.y + entry->rect.height));
        out.push_back(quad);
    }
}

GlyphAtlas& TextEngine::atlas() { return impl_->atlas; }
const GlyphAtlas& TextEngine::atlas() const { return impl_->atlas; }

}  // namespace engine
