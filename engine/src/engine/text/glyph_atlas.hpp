#pragma once
// A growing single-channel coverage image of rasterised glyphs. The renderer uploads the dirty rectangle,
// or the whole image when the generation changed (it grew).
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

inline constexpr uint32_t kFallbackGlyph = 0xFFFFFFFFu;

struct AtlasRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct AtlasGlyph {
    AtlasRect rect{};
    glm::vec2 bearing{0.0f};  // from the pen position to the bitmap's top-left: (left, -top)
};

struct DirtyRect {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct GlyphKey {
    uint32_t font = 0;
    uint32_t glyph = 0;
    uint32_t size_quarter_px = 0;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        return (static_cast<size_t>(k.font) * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(k.glyph) << 20) ^ k.size_quarter_px;
    }
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(uint32_t width = 512, uint32_t height = 512, uint32_t max_side = 8192);

    const AtlasGlyph* find(const GlyphKey& key) const;
    // Copies a coverage bitmap in; grows the image when it is full. An empty bitmap (no width or no
    // height) is kept as an empty rectangle and nothing is read from `pixels`, which may then be null.
    // Nullopt, with nothing copied, for a null bitmap, a pitch shorter than a row, a bitmap larger than
    // the largest image, or when even the largest image has no room left.
    std::optional<AtlasGlyph> insert(const GlyphKey& key, uint32_t width, uint32_t height, const uint8_t* pixels,
                                     uint32_t pitch, glm::vec2 bearing);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint32_t generation() const { return generation_; }  // counts the times it grew
    DirtyRect dirty() const { return dirty_; }
    void clear_dirty() { dirty_ = {}; }
    size_t glyph_count() const { return glyphs_.size(); }

private:
    bool grow();
    std::optional<AtlasRect> place(uint32_t width, uint32_t height);

    uint32_t width_, height_, max_side_;
    std::vector<uint8_t> pixels_;
    struct Shelf { uint32_t y, height, cursor; };
    std::vector<Shelf> shelves_;
    std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs_;
    DirtyRect dirty_{};
    uint32_t generation_ = 0;
};

}  // namespace engine
