#pragma once
// Flexbox layout of the interface tree: measure bottom-up with a per-node cache, lay out top-down, then round
// on cumulative coordinates so siblings never gap.
#include <glm/vec2.hpp>

#include "engine/ui/tree.hpp"

namespace engine {

enum class SpaceKind : uint8_t { Definite, MinContent, MaxContent };

struct AvailableSpace {
    SpaceKind kind = SpaceKind::MaxContent;
    float value = 0.0f;
    static constexpr AvailableSpace definite(float v) { return {SpaceKind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {SpaceKind::MinContent, 0.0f}; }
    static constexpr AvailableSpace max_content() { return {SpaceKind::MaxContent, 0.0f}; }
    bool is_definite() const { return kind == SpaceKind::Definite; }
};

// Text sizes behind an interface so layout tests can use a fixed-advance font. Sizes and the font size are
// physical px. Min-content is the longest word, max-content one line per paragraph.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual glm::vec2 measure(const Text& text, float font_size_px, AvailableSpace width) = 0;
};

// Lays out every root against the viewport (physical px). Only dirty subtrees are measured, placed and rounded
// again; with nothing marked and the same viewport and scale it returns at once. Changing a node behind the
// setters' back (`ui_data`) needs `ui_mark_dirty` for layout inputs.
void compute_layout(UiTree& tree, glm::vec2 viewport, float scale_factor, TextMeasure& text_measure);

}  // namespace engine
