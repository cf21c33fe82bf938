/*
 * Owns the FreeType, HarfBuzz and ICU handles and does the engine's shaping and rasterising.
 * `shape` turns one paragraph into pixel advances and break segments, kept in a cache keyed by
 * font, size and text; `rasterise` turns a glyph index and size into an atlas entry, drawing it on
 * a miss. Both find their font in the same list. The HarfBuzz buffer, the break iterator and each
 * face's glyph slot are reused from call to call, so calls must not overlap.
 */
#pragma once
// The text engine's insides, shared by its .cpp files only.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/text/text_engine.hpp"

namespace engine {
namespace text_detail {

inline constexpr std::string_view kLogTarget = "engine::text";

// Holds plain handles without a destructor: `Impl` releases them for fonts in its list, and
// `load_font` for one it rejects.
struct Font {
    std::vector<uint8_t> bytes;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;
    float units_per_em = 1000.0f;
    float ascender = 0, descender = 0, line_gap = 0;  // font units; descender is negative
    std::vector<hb_feature_t> features;
    float rasterised_size = -1.0f;
};

// One paragraph shaped at one size, cut at its line break opportunities.
struct Segment {
    uint32_t glyph_begin = 0, glyph_end = 0;
    float width = 0;    // with trailing spaces
    float trimmed = 0;  // without them
};

// Glyph i is described by entry i of each array but `segments`, whose half-open ranges index them.
// Clusters are byte offsets into the paragraph, and the metrics are pixels.
struct Shaped {
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
    std::vector<float> advance, x_offset, y_offset;
    std::vector<Segment> segments;
};

// The size is kept as the float's bits, so equality and hash agree exactly, and 16 and 16.01 px
// are separate entries.
struct ShapeKey {
    FontId font;
    uint32_t size_bits;
    std::string text;
    bool operator==(const ShapeKey&) const = default;
};

// Looked up by a view, so a cache hit allocates nothing.
struct ShapeKeyView {
    FontId font;
    uint32_t size_bits;
    std::string_view text;
};

struct ShapeKeyHash {
    using is_transparent = void;
    // Both key forms go through this one function, since a view must hash like the owned key it is
    // to find.
    static size_t mix(FontId font, uint32_t bits, std::string_view text) {
        return std::hash<std::string_view>()(text) ^ (static_cast<size_t>(font) << 40) ^ (static_cast<size_t>(bits) * 31);
    }
    size_t operator()(const ShapeKey& k) const { return mix(k.font, k.size_bits, k.text); }
    size_t operator()(const ShapeKeyView& k) const { return mix(k.font, k.size_bits, k.text); }
};

struct ShapeKeyEqual {
    using is_transparent = void;
    static bool same(FontId fa, uint32_t ba, std::string_view ta, FontId fb, uint32_t bb, std::string_view tb) {
        return fa == fb && ba == bb && ta == tb;
    }
    bool operator()(const ShapeKey& a, const ShapeKey& b) const { return same(a.font, a.size_bits, a.text, b.font, b.size_bits, b.text); }
    bool operator()(const ShapeKeyView& a, const ShapeKey& b) const { return same(a.font, a.size_bits, a.text, b.font, b.size_bits, b.text); }
    bool operator()(const ShapeKey& a, const ShapeKeyView& b) const { return same(a.font, a.size_bits, a.text, b.font, b.size_bits, b.text); }
};

inline bool is_space(char c) { return c == ' ' || c == '\t'; }

// The widest or tallest glyph bitmap drawn at `size` px: four ems (ligatures
// and wide marks stay well inside), and 1024 px whatever the size.
inline uint32_t max_glyph_side(float size) {
    return static_cast<uint32_t>(std::min(1024.0f, 16.0f + 4.0f * std::ceil(size)));
}


}  // namespace text_detail

using namespace text_detail;

struct TextEngine::Impl {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<Font>> fonts;
    hb_buffer_t* buffer = nullptr;
    UBreakIterator* breaker = nullptr;
    std::unordered_map<ShapeKey, Shaped, ShapeKeyHash, ShapeKeyEqual> shaped;
    GlyphAtlas atlas;

    // Faces close before the library that owns them. The font bytes they read are still there, as
    // members are destroyed after this body.
    ~Impl() {
        for (auto& font : fonts) {
            hb_font_destroy(font->hb_font);
            hb_face_destroy(font->hb_face);
            hb_blob_destroy(font->blob);
            if (font->face) FT_Done_Face(font->face);
        }
        if (breaker) ubrk_close(breaker);
        if (buffer) hb_buffer_destroy(buffer);
        if (library) FT_Done_FreeType(library);
    }

    Font& font_or_default(FontId id) {
        if (id < fonts.size() && fonts[id]) return *fonts[id];
        return *fonts[kDefaultFont];
    }

    FontId resolve(FontId id) const { return id < fonts.size() && fonts[id] ? id : kDefaultFont; }

    // Gives rising byte offsets that end with the text's length, whatever ICU reports: "hi you"
    // yields 3 and 6. UText indexes UTF-8 by byte, so the cuts compare directly with HarfBuzz
    // clusters. If ICU fails, the paragraph is one piece.
    std::vector<uint32_t> breaks(std::string_view text) {
        std::vector<uint32_t> out;
        UErrorCode status = U_ZERO_ERROR;
        UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) ubrk_setUText(breaker, ut, &status);
        if (U_SUCCESS(status)) {
            for (int32_t b = ubrk_next(breaker); b != UBRK_DONE; b = ubrk_next(breaker))
                if (b > 0) out.push_back(static_cast<uint32_t>(b));
        }
        if (ut) utext_close(ut);
        if (out.empty() || out.back() != text.size()) out.push_back(static_cast<uint32_t>(text.size()));
        return out;
    }

    // Returns a reference into the cache, good until a later call clears it; adding entries alone
    // does not move it.
    const Shaped& shape(std::string_view text, FontId id, float size) {
        id = resolve(id);
        uint32_t bits;
        std::memcpy(&bits, &size, sizeof bits);
        if (auto it = shaped.find(ShapeKeyView{id, bits, text}); it != shaped.end()) return it->second;
        ShapeKey key{id, bits, std::string(text)};
        // The cache is dropped whole once it passes 8192 entries, which ends every reference
        // handed out before.
        if (shaped.size() > 8192) shaped.clear();

        Font& font = font_or_default(id);
        // At 16 px with 2048 units per em, an advance of 1024 units becomes 8 px.
        const float to_px = size / font.units_per_em;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font.hb_font, buffer, font.features.data(), static_cast<unsigned>(font.features.size()));
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);

        Shaped out;
        out.glyphs.reserve(count);
        const float fallback_advance = 0.6f * size;
        for (unsigned i = 0; i < count; ++i) {
            const bool missing = info[i].codepoint == 0;
            const bool space = info[i].cluster < text.size() && is_space(text[info[i].cluster]);
            // A missing space or tab keeps index 0; other missing characters get the marker that
            // `rasterise` draws as a hollow box.
            out.glyphs.push_back(missing && !space ? kFallbackGlyph : info[i].codepoint);
            out.clusters.push_back(info[i].cluster);
            float advance = static_cast<float>(pos[i].x_advance) * to_px;
            if (missing && advance <= 0.0f) advance = fallback_advance;
            out.advance.push_back(advance);
            out.x_offset.push_back(static_cast<float>(pos[i].x_offset) * to_px);
            out.y_offset.push_back(static_cast<float>(pos[i].y_offset) * to_px);
        }

        const std::vector<uint32_t> cuts = breaks(text);
        uint32_t g = 0;
        // A glyph belongs to the first cut beyond its cluster, so a ligature across a cut stays
        // whole in the earlier segment. For "hi " with advances 8, 4 and 5, the width is 17 and
        // the trimmed width 12.
        for (uint32_t cut : cuts) {
            Segment seg;
            seg.glyph_begin = g;
            while (g < count && out.clusters[g] < cut) seg.width += out.advance[g++];
            seg.glyph_end = g;
            seg.trimmed = seg.width;
            for (uint32_t k = seg.glyph_end; k > seg.glyph_begin; --k) {
                const uint32_t c = out.clusters[k - 1];
                if (c < text.size() && is_space(text[c])) seg.trimmed -= out.advance[k - 1];
                else break;
            }
            // Empty pieces are dropped, except that an empty paragraph keeps one, so `segments` is
            // never empty.
            if (seg.glyph_end > seg.glyph_begin || out.segments.empty()) out.segments.push_back(seg);
        }
        return shaped.emplace(std::move(key), std::move(out)).first->second;
    }

    float line_height(Font& font, float size) const {
        // The descender is negative, so subtracting adds it: (900 + 250 + 50) * 20 / 1000 = 24 px.
        return (font.ascender - font.descender + font.line_gap) * size / font.units_per_em;
    }

    bool set_size(Font& font, float size) {
        if (font.rasterised_size == size) return true;
        // FreeType takes 1/64 units, and at 72 dpi a point is a pixel: 16.25 px is 1040. On
        // failure the remembered size stays as it was.
        if (FT_Set_Char_Size(font.face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) != 0) return false;
        font.rasterised_size = size;
        return true;
    }

    std::optional<AtlasGlyph> rasterise(FontId id, uint32_t glyph, float size) {
        // Sizes share a bitmap per quarter pixel: 16.1 becomes 64 quarters and draws at 16, 16.2
        // becomes 65 and draws at 16.25.
        const uint32_t quarter = static_cast<uint32_t>(std::lround(size * 4.0f));
        const GlyphKey key{id, glyph, quarter};
        if (const AtlasGlyph* found = atlas.find(key)) return *found;
        const float snapped = static_cast<float>(quarter) / 4.0f;
        if (glyph == kFallbackGlyph) {
            // A hollow box the height of a capital, so a missing character still shows.
            const uint32_t cap = max_glyph_side(snapped);
            // At 20 px the box is 10 by 14 with a 1 px stroke. The minimum of 3 leaves a hole
            // inside, and the 4096 limit keeps the rounding in range before the clamp.
            const uint32_t w = std::clamp(static_cast<uint32_t>(std::lround(std::min(snapped, 4096.0f) * 0.5f)), 3u, cap);
            const uint32_t h = std::clamp(static_cast<uint32_t>(std::lround(std::min(snapped, 4096.0f) * 0.7f)), 3u, cap);
            const uint32_t stroke = std::max(1u, static_cast<uint32_t>(std::lround(snapped / 16.0f)));
            std::vector<uint8_t> bitmap(static_cast<size_t>(w) * h, 0);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    if (x < stroke || y < stroke || x + stroke >= w || y + stroke >= h) bitmap[static_cast<size_t>(y) * w + x] = 255;
            const float left = std::round(snapped * 0.05f);
            return atlas.insert(key, w, h, bitmap.data(), w, {left, -static_cast<float>(h)});
        }
        // A glyph that cannot be drawn is kept as an empty entry, so it is not tried again every frame.
        auto nothing = [&] { return atlas.insert(key, 0, 0, nullptr, 0, glm::vec2(0.0f)); };
        Font& font = font_or_default(id);
        if (!set_size(font, snapped)) return nothing();
        if (FT_Load_Glyph(font.face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return nothing();
        // Sized from the outline before rendering: a font can make one glyph
        // thousands of pixels wide, which costs the render and the atlas.
        const uint32_t cap = max_glyph_side(snapped);
        const FT_Glyph_Metrics& metrics = font.face->glyph->metrics;
        // Metrics are in 1/64 px, so a cap of 80 px compares with 5120.
        if (metrics.width > FT_Pos(cap) * 64 || metrics.height > FT_Pos(cap) * 64) {
            log::warn(kLogTarget, "Glyph {} of font {} is larger than {} px at {} px; drawn as nothing", glyph, id, cap, snapped);
            return nothing();
        }
        if (FT_Render_Glyph(font.face->glyph, FT_RENDER_MODE_NORMAL) != 0) return nothing();
        const FT_Bitmap& bm = font.face->glyph->bitmap;
        // Only 8-bit rows stored top-down suit the atlas copy; a negative pitch means bottom-up
        // and would wrap in the cast below. The size is checked again on the real bitmap.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch < 0 || bm.width > cap || bm.rows > cap) return nothing();
        const glm::vec2 bearing(static_cast<float>(font.face->glyph->bitmap_left), -static_cast<float>(font.face->glyph->bitmap_top));
        // The atlas copies the pixels, as the next load overwrites the slot. When it has no room,
        // the result is empty and is not remembered.
        return atlas.insert(key, bm.width, bm.rows, bm.buffer, static_cast<uint32_t>(bm.pitch), bearing);
    }
};

}  // namespace engine
