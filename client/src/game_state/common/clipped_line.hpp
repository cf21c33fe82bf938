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
    return engine::Node{.margin = engine::UiRect::axes(engine::auto_val(), engine::px(0.0f)), .flex_shrink = 0.0f};
}

// A box for a line that leads a row (a name before its badge): it takes the room the row leaves and
// clips the line at its end.
inline engine::Node clipped_leading_box() {
    return engine::Node{.overflow = engine::Overflow::clip(), .min_width = engine::px(0.0f), .flex_grow = 1.0f};
}

inline engine::Text one_line(engine::Text text) {
    text.wrap = false;
    return text;
}

}  // namespace velmorin::game_state::common
