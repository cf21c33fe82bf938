#pragma once
// Layout style of an interface node, spelled in CSS flexbox words. Lengths are logical pixels; the layout
// multiplies them by the scale factor and computes in physical pixels.
#include <cstdint>
#include <limits>
#include <optional>

namespace engine {

enum class ValUnit : uint8_t { Auto, Px, Percent, Vw, Vh };

struct Val {
    ValUnit unit = ValUnit::Auto;
    float value = 0.0f;
    bool is_auto() const { return unit == ValUnit::Auto; }
    bool operator==(const Val&) const = default;
};

constexpr Val auto_val() { return Val{}; }
constexpr Val px(float value) { return Val{ValUnit::Px, value}; }
constexpr Val percent(float value) { return Val{ValUnit::Percent, value}; }
constexpr Val vw(float value) { return Val{ValUnit::Vw, value}; }
constexpr Val vh(float value) { return Val{ValUnit::Vh, value}; }

// Per-side lengths: margins, paddings, borders and insets.
struct UiRect {
    Val left{}, right{}, top{}, bottom{};
    static constexpr UiRect all(Val v) { return {v, v, v, v}; }
    static constexpr UiRect axes(Val horizontal, Val vertical) { return {horizontal, horizontal, vertical, vertical}; }
    static constexpr UiRect zero() { return all(px(0.0f)); }
    bool operator==(const UiRect&) const = default;
};

enum class Display : uint8_t { Flex, None };
enum class PositionType : uint8_t { Relative, Absolute };
enum class BoxSizing : uint8_t { BorderBox, ContentBox };
enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap, WrapReverse };
// Start and End follow the screen (left/top); FlexStart and FlexEnd follow the flex direction.
enum class JustifyContent : uint8_t { Default, Start, End, FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : uint8_t { Default, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignSelf : uint8_t { Auto, Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignContent : uint8_t { Default, Start, End, FlexStart, FlexEnd, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };
enum class OverflowAxis : uint8_t { Visible, Clip, Hidden, Scroll };

struct Overflow {
    OverflowAxis x = OverflowAxis::Visible;
    OverflowAxis y = OverflowAxis::Visible;
    static constexpr Overflow visible() { return {}; }
    static constexpr Overflow clip() { return {OverflowAxis::Clip, OverflowAxis::Clip}; }
    static constexpr Overflow scroll_y() { return {OverflowAxis::Visible, OverflowAxis::Scroll}; }
    bool operator==(const Overflow&) const = default;
};

inline bool clips(OverflowAxis axis) { return axis != OverflowAxis::Visible; }

// The style component of an interface node. Defaults: flex, relative, row, no wrap, grow 0, shrink 1,
// basis auto, automatic sizes, no min/max, no aspect ratio, zero spacing, visible overflow, border-box,
// stretch on the cross axis.
struct Node {
    Display display = Display::Flex;
    BoxSizing box_sizing = BoxSizing::BorderBox;
    PositionType position_type = PositionType::Relative;
    Overflow overflow{};

    Val left{}, right{}, top{}, bottom{};
    Val width{}, height{};
    Val min_width{}, min_height{};
    Val max_width{}, max_height{};
    std::optional<float> aspect_ratio{};  // width / height

    AlignItems align_items = AlignItems::Default;
    AlignSelf align_self = AlignSelf::Auto;
    AlignContent align_content = AlignContent::Default;
    JustifyContent justify_content = JustifyContent::Default;

    UiRect margin = UiRect::zero();
    UiRect padding = UiRect::zero();
    UiRect border = UiRect::zero();

    FlexDirection flex_direction = FlexDirection::Row;
    FlexWrap flex_wrap = FlexWrap::NoWrap;
    float flex_grow = 0.0f;
    float flex_shrink = 1.0f;
    Val flex_basis{};
    Val row_gap = px(0.0f);
    Val column_gap = px(0.0f);

    bool operator==(const Node&) const = default;
};

}  // namespace engine
