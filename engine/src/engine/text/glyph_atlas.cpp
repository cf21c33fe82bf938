#include "engine/text/glyph_atlas.hpp"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
constexpr uint32_t kPadding = 1;  // keeps bilinear sampling from bleeding into the neighbour
}

GlyphAtlas::GlyphAtlas(uint32_t width, uint32_t height, uint32_t max_side)
    : width_(std::max(1u, width)), height_(std::max(1u, height)), max_side_(std::max({max_side, width, height, kPadding + 1})),
      pixels_(static_cast<size_t>(width_) * height_, 0) {}

const AtlasGlyph* GlyphAtlas::find(const GlyphKey& key) const {
    auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::optional<AtlasRect> GlyphAtlas::place(uint32_t w, uint32_t h) {
    const uint32_t pw = w + kPadding, ph = h + kPadding;
    if (pw > width_) return std::nullopt;
    for (Shelf& shelf : shelves_) {
        if (ph <= shelf.height && shelf.cursor + pw <= width_) {
            AtlasRect r{shelf.cursor, shelf.y, w, h};
            shelf.cursor += pw;
            return r;
        }
    }
    const uint32_t top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
    if (top + ph > height_) return std::nullopt;
    shelves_.push_back({top, ph, pw});
    return AtlasRect{0, top, w, h};
}

bool GlyphAtlas::grow() {
    // Taller first: existing shelves stay valid and only the new rows are blank.
    uint32_t new_w = width_, new_h = height_;
    if (height_ < max_side_) new_h = std::min(max_side_, height_ * 2);
    else if (width_ < max_side_) new_w = std::min(max_side_, width_ * 2);
    else return false;
    std::vector<uint8_t> grown(static_cast<size_t>(new_w) * new_h, 0);
    for (uint32_t y = 0; y < height_; ++y)
        std::memcpy(&grown[static_cast<size_t>(y) * new_w], &pixels_[static_cast<size_t>(y) * width_], width_);
    pixels_.swap(grown);
    width_ = new_w;
    height_ = new_h;
    ++generation_;
    dirty_ = {0, 0, width_, height_};
    return true;
}

std::optional<AtlasGlyph> GlyphAtlas::insert(const GlyphKey& key, uint32_t w, uint32_t h, const uint8_t* pixels,
                                             uint32_t pitch, glm::vec2 bearing) {
    if (const AtlasGlyph* found = find(key)) return *found;
    if (w == 0 || h == 0) {
        // Nothing to draw (FreeType gives such bitmaps a null buffer): kept
        // so the glyph is not rasterised again, placed nowhere, copied never.
        AtlasGlyph glyph{AtlasRect{}, bearing};
        glyphs_.emplace(key, glyph);
        return glyph;
    }
    if (!pixels || pitch < w) return std::nullopt;
    // Checked before growing, or a glyph too big for the largest image would
    // first grow the atlas to it.
    if (w > max_side_ - kPadding || h > max_side_ - kPadding) return std::nullopt;
    std::optional<AtlasRect> rect = place(w, h);
    while (!rect) {
        if (!grow()) return std::nullopt;
        rect = place(w, h);
    }
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(&pixels_[static_cast<size_t>(rect->y + y) * width_ + rect->x], pixels + static_cast<size_t>(y) * pitch, w);
    if (dirty_.empty()) dirty_ = {rect->x, rect->y, rect->x + w, rect->y + h};
    else dirty_ = {std::min(dirty_.x0, rect->x), std::min(dirty_.y0, rect->y), std::max(dirty_.x1, rect->x + w),
                   std::max(dirty_.y1, rect->y + h)};
    AtlasGlyph glyph{*rect, bearing};
    glyphs_.emplace(key, glyph);
    return glyph;
}

}  // namespace engine
