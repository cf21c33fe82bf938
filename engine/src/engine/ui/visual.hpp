#pragma once
// What an interface node looks like and how it takes the pointer. Plain components; the paint list and the
// hit test read them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/asset/assets.hpp"
#include "engine/core/type_info.hpp"
#include "engine/render/color.hpp"
#include "engine/ui/style.hpp"
#include "engine/text/font_source.hpp"

namespace engine {


struct Image;       // render/image.hpp

struct BackgroundColor {
    Color color = Color::transparent();
    bool operator==(const BackgroundColor&) const = default;
};

struct BorderColor {
    Color left = Color::transparent(), right = Color::transparent();
    Color top = Color::transparent(), bottom = Color::transparent();
    static BorderColor all(Color c) { return {c, c, c, c}; }
    bool operator==(const BorderColor&) const = default;
};

// Per-corner radius; clamped at paint time, so the largest finite float makes discs and pills.
struct BorderRadius {
    Val top_left = px(0), top_right = px(0), bottom_right = px(0), bottom_left = px(0);
    static BorderRadius all(Val v) { return {v, v, v, v}; }
    static BorderRadius max() { return all(px(std::numeric_limits<float>::max())); }
    bool operator==(const BorderRadius&) const = default;
};

struct ColorStop {
    Color color{};
    Val position{};                 // auto spreads the stop evenly between its neighbours
    std::optional<float> hint{};    // interpolation midpoint between this stop and the next, 0..1
    bool operator==(const ColorStop&) const = default;
};

struct LinearGradient {
    float angle_degrees = 180.0f;  // 0 points up, clockwise
    std::vector<ColorStop> stops;
    bool operator==(const LinearGradient&) const = default;
};

struct RadialGradient {
    glm::vec2 center{0.5f, 0.5f};  // fraction of the node
    std::vector<ColorStop> stops;
    bool operator==(const RadialGradient&) const = default;
};

struct Gradient {
    std::optional<LinearGradient> linear;
    std::optional<RadialGradient> radial;
    bool operator==(const Gradient&) const = default;
};

struct ShadowStyle {
    Val x_offset = px(0), y_offset = px(0), spread_radius = px(0), blur_radius = px(0);
    Color color = Color::black();
    bool operator==(const ShadowStyle&) const = default;
};

struct BoxShadow {
    std::vector<ShadowStyle> shadows;
    bool operator==(const BoxShadow&) const = default;
};

struct Outline {
    Val width = px(0), offset = px(0);
    Color color = Color::transparent();
    bool operator==(const Outline&) const = default;
};

// Drawing-only transform about the node's centre; layout never sees it. Positive rotation turns
// clockwise on screen (y grows downwards).
struct UiTransform {
    Val translation_x = px(0), translation_y = px(0);  // percent of the node's own size
    glm::vec2 scale{1.0f, 1.0f};
    float rotation_radians = 0.0f;
    bool operator==(const UiTransform&) const = default;
};

struct ZIndex {
    int32_t value = 0;
    bool operator==(const ZIndex&) const = default;
};

struct GlobalZIndex {
    int32_t value = 0;
    bool operator==(const GlobalZIndex&) const = default;
};

// Logical pixels; the engine never scrolls or clamps by itself.
struct ScrollPosition {
    float offset_x = 0.0f, offset_y = 0.0f;
    bool operator==(const ScrollPosition&) const = default;
};

enum class NodeVisibility : uint8_t { Inherited, Visible, Hidden };

enum class Interaction : uint8_t { None, Hovered, Pressed };

// UI versus UI: a blocking node stops nodes below it from getting an interaction state.
enum class FocusPolicy : uint8_t { Block, Pass };

// UI versus the board: whether the node hides what lies below it from the pointer, and can be hovered.
struct Pickable {
    bool should_block_lower = true;
    bool is_hoverable = true;
    static constexpr Pickable ignore() { return {false, false}; }
    bool operator==(const Pickable&) const = default;
};

enum class JustifyText : uint8_t { Left, Center, Right };

struct TextShadow {
    glm::vec2 offset{0.0f, 4.0f};
    Color color = Color::black();
    bool operator==(const TextShadow&) const = default;
};

// One string per text node; the measure interface turns it into sizes and glyphs.
struct Text {
    std::string text;
    Handle<FontSource> font{};  // drawn with the built-in default font until loaded (or when invalid)
    float font_size = 16.0f;    // logical px
    Color color = Color::white();
    JustifyText justify = JustifyText::Left;
    bool wrap = true;
    std::optional<TextShadow> shadow{};
    bool operator==(const Text&) const = default;
};

struct UiImage {
    Handle<Image> image{};
    Color tint = Color::white();
    // Intrinsic size in px; unset, the interface takes the image's own once it is loaded. Drawn once known.
    std::optional<glm::vec2> image_size{};
    bool operator==(const UiImage&) const = default;
};

// A node drawn by a custom interface material over its rectangle, under its children.
struct UiMaterialNode {
    TypeId type = 0;  // the material's type
    uint32_t index = UINT32_MAX, generation = 0;  // its handle
    template <class M>
    static UiMaterialNode of(Handle<M> handle) {
        return {type_id<M>(), handle.index, handle.generation};
    }
    bool operator==(const UiMaterialNode&) const = default;
};

}  // namespace engine
