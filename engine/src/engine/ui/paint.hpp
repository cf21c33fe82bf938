#pragma once
// From the laid-out tree: each node's transform, clip and draw order (the frame), then a flat, z-ordered
// list of draw items for the renderer. The hit test walks the same frame.
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/tree.hpp"

namespace engine {

// Maps a node's local coordinates (origin at its top-left, physical px) to the window.
struct Affine2 {
    glm::vec2 x_axis{1.0f, 0.0f};
    glm::vec2 y_axis{0.0f, 1.0f};
    glm::vec2 origin{0.0f, 0.0f};
    glm::vec2 apply(glm::vec2 p) const { return origin + x_axis * p.x + y_axis * p.y; }
    Affine2 then(const Affine2& inner) const;  // this ∘ inner
    std::optional<Affine2> inverse() const;
    static Affine2 translation(glm::vec2 t) { return {{1, 0}, {0, 1}, t}; }
};

struct ClipRect {
    glm::vec2 min{-1e30f, -1e30f};
    glm::vec2 max{1e30f, 1e30f};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
    bool empty() const { return max.x <= min.x || max.y <= min.y; }
    bool operator==(const ClipRect&) const = default;
};

struct UiNodeFrame {
    Affine2 to_window{};
    ClipRect clip{};          // what the node itself is clipped to (its ancestors' overflow)
    bool visible = false;     // displayed and not hidden
    bool displayed = false;   // not under a display-none node
};

struct UiFrame {
    std::vector<UiNodeFrame> nodes;  // indexed by node id
    std::vector<UiNodeId> order;     // draw order of the displayed nodes, bottom first
};

// Writes each node's `stack_index` as it goes.
UiFrame prepare_frame(UiTree& tree);

struct CornerRadii {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
    bool operator==(const CornerRadii&) const = default;
};

// Radii in physical px, each clamped to half the node's smaller side.
CornerRadii resolve_radii(const BorderRadius& radius, glm::vec2 size, glm::vec2 viewport, float scale);

// A glyph quad relative to the text's content box, physical px; `uv` is the atlas rectangle (x0, y0, x1, y1)
// in texels.
struct PaintGlyph {
    glm::vec2 position{0.0f};
    glm::vec2 size{0.0f};
    glm::vec4 uv{0.0f};
};

class TextPainter {
public:
    virtual ~TextPainter() = default;
    // Glyphs of the text laid out in `box_width`, justified within it.
    virtual void glyphs(const Text& text, float font_size_px, float box_width, std::vector<PaintGlyph>& out) = 0;
};

enum class PaintKind : uint8_t { BoxShadow, Rect, LinearGradient, RadialGradient, Image, Material, Glyphs, Outline };

struct ResolvedStop {
    Color color{};
    float position = 0;  // 0..1 along the gradient line
    float hint = 0.5f;   // midpoint towards the next stop
};

// One draw. The rectangle is (0,0)-(size) in the node's local space, mapped to the window by `transform`,
// then cut by `clip` (window space).
struct PaintItem {
    PaintKind kind = PaintKind::Rect;
    UiNodeId node = kNoUiNode;
    Affine2 transform{};
    ClipRect clip{};
    glm::vec2 offset{0.0f};  // shadows: the shadow's offset; glyphs: the content box's top-left;
                             // materials: the node's size in logical px
    glm::vec2 size{0.0f};
    Color color{};          // background, tint, shadow, outline or text colour
    CornerRadii radii{};
    UiEdges border{};         // rect: border widths
    BorderColor border_color{};
    float blur = 0, spread = 0;            // shadows
    float outline_width = 0, outline_offset = 0;
    float angle_degrees = 0;               // linear gradients
    glm::vec2 center{0.5f};                // radial gradients
    uint32_t stops_begin = 0, stops_count = 0;
    UiMaterialNode material{};             // material
    Handle<Image> image{};                 // image
    uint32_t glyphs_begin = 0, glyphs_count = 0;
};

struct PaintList {
    std::vector<PaintItem> items;
    std::vector<PaintGlyph> glyphs;
    std::vector<ResolvedStop> stops;
};

PaintList build_paint_list(const UiTree& tree, const UiFrame& frame, TextPainter* text_painter);

}  // namespace engine
