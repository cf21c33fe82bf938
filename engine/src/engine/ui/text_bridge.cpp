/*
 * Sizes a text node's string for the layout and later places its glyph quads in the resulting box,
 * with both steps choosing the font the same way and dropping the width limit when the text does
 * not wrap.
 */
#include "engine/ui/text_bridge.hpp"

#include <cmath>

namespace engine {
namespace {

TextJustify to_text_justify(JustifyText justify) {
    switch (justify) {
        case JustifyText::Left: return TextJustify::Left;
        case JustifyText::Center: return TextJustify::Center;
        case JustifyText::Right: return TextJustify::Right;
    }
    return TextJustify::Left;
}

}  // namespace

glm::vec2 UiTextBridge::measure(const Text& text, float font_size_px, AvailableSpace width) {
    TextWidth w;
    switch (width.kind) {
        case SpaceKind::Definite: w = {TextWidthKind::Definite, width.value}; break;
        case SpaceKind::MinContent: w = {TextWidthKind::MinContent, 0.0f}; break;
        case SpaceKind::MaxContent: w = {TextWidthKind::MaxContent, 0.0f}; break;
    }
    // Overrides whatever width was offered, even a definite one, so the text is measured at its
    // natural width.
    if (!text.wrap) w = {TextWidthKind::MaxContent, 0.0f};
    return engine_.measure(text.text, font_of(text), font_size_px, w);
}

void UiTextBridge::glyphs(const Text& text, float font_size_px, float box_width, std::vector<PaintGlyph>& out) {
    const TextLayout layout = engine_.layout(text.text, font_of(text), font_size_px,
                                             text.wrap ? std::optional<float>(box_width) : std::nullopt,
                                             to_text_justify(text.justify));
    scratch_.clear();
    engine_.quads(layout, font_size_px, scratch_);
    float shift = 0.0f;
    if (!text.wrap && text.justify != JustifyText::Left) {
        // A line that does not wrap is still justified within its box.
        const float free = box_width - layout.size.x;
        // A 120 px layout in a 200 px box leaves 80 free, so centred text moves 40 and
        // right-aligned text 80; a layout wider than the box gives a negative shift and spills to
        // the left.
        shift = text.justify == JustifyText::Center ? free * 0.5f : free;
    }
    for (const GlyphQuad& q : scratch_) out.push_back({q.position + glm::vec2(std::round(shift), 0.0f), q.size, q.uv});
}

}  // namespace engine
