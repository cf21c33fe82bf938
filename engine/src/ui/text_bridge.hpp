#pragma once
// Text nodes measured and drawn with the text engine.
#include "text/text_engine.hpp"
#include "ui/layout.hpp"
#include "ui/paint.hpp"

namespace engine {

class UiTextBridge final : public TextMeasure, public TextPainter {
public:
    explicit UiTextBridge(TextEngine& engine) : engine_(engine) {}
    glm::vec2 measure(const Text& text, float font_size_px, AvailableSpace width) override;
    void glyphs(const Text& text, float font_size_px, float box_width, std::vector<PaintGlyph>& out) override;

private:
    TextEngine& engine_;
    std::vector<GlyphQuad> scratch_;
};

}  // namespace engine
