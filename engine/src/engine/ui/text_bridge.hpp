#pragma once
// Text nodes measured and drawn with the text engine.
#include "engine/text/text_engine.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/paint.hpp"

#include <map>

namespace engine {

// Text-engine font ids of the font assets handed to it so far.
struct UiFontIds {
    std::map<Handle<FontSource>, FontId> ids;
    // The default font for an invalid handle or a font not loaded yet.
    FontId get(Handle<FontSource> font) const {
        auto found = ids.find(font);
        return found == ids.end() ? kDefaultFont : found->second;
    }
};

class UiTextBridge final : public TextMeasure, public TextPainter {
public:
    explicit UiTextBridge(TextEngine& engine, const UiFontIds* fonts = nullptr) : engine_(engine), fonts_(fonts) {}
    glm::vec2 measure(const Text& text, float font_size_px, AvailableSpace width) override;
    void glyphs(const Text& text, float font_size_px, float box_width, std::vector<PaintGlyph>& out) override;

private:
    FontId font_of(const Text& text) const { return fonts_ ? fonts_->get(text.font) : kDefaultFont; }
    TextEngine& engine_;
    const UiFontIds* fonts_;
    std::vector<GlyphQuad> scratch_;
};

}  // namespace engine
