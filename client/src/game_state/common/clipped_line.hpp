#pragma once

// One line of text that never runs out of its box: centred while it fits;
// once longer, clipped to the box with its start in view, or its end where
// typing happens.

#include "engine/ui/style.hpp"
#include "engine/ui/visual.hpp"

#include <cstdint>

namespace velmorin::game_state::common {

enum class KeptEnd : std::uint8_t { Start, End };

// The box: `box` made to clip a row whose start is the kept end.
inline engine::Node clipped_line_box(engine::Node box, KeptEnd kept) {
    box.overflow = engine::Overflow::clip();
    box.flex_direction = kept == KeptEnd::End ? engine::FlexDirection::RowReverse : engine::FlexDirection::Row;
    return box;
}

// The line: its automatic side margins centre it and give way once it overflows,
// so it then starts from the kept end. Pair it with a text that does not wrap.
inline engine::Node clipped_line() {
    engine::Node line;
    line.margin.left = engine::auto_val();
    line.margin.right = engine::auto_val();
    line.flex_shrink = 0.0f;
    return line;
}

// A box for a line that leads a row (a name before its badge): it takes the room the row leaves and
// clips the line at its end.
inline engine::Node clipped_leading_box() {
    engine::Node box;
    box.flex_grow = 1.0f;
    box.min_width = engine::px(0.0f);
    box.overflow = engine::Overflow::clip();
    return box;
}

inline engine::Text one_line(engine::Text text) {
    text.wrap = false;
    return text;
}

}  // namespace velmorin::game_state::common
