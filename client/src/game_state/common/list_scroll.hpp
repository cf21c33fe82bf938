#pragma once

// The scrolling of the menus' long lists: a node whose vertical overflow
// scrolls, with a thin track and a draggable thumb at the window's right edge.

#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/tree.hpp"

#include <utility>

namespace velmorin::game_state::common {

inline constexpr float wheel_line_pixels = 40.0f;

// Logical pixels the wheel asks for; positive scrolls towards the top.
float wheel_pixels(engine::MessageReader<engine::MouseWheel>& wheels);
float drag_delta(engine::MessageReader<engine::MouseMotion>& motions);

// What the latest layout pass measured of the list node (physical pixels).
struct ListMeasure {
    float visible = 0.0f;
    float content = 0.0f;
    float inverse_scale = 1.0f;
};

ListMeasure measure_list(const engine::ComputedNode& node);

// Not scrollable before the first layout (visible 0). `slack` is how far the
// content must pass the visible height.
bool list_scrollable(const ListMeasure& measure, float slack = 0.0f);

// The wheel first, then the thumb's drag, then the clamp to the content.
float scrolled_offset(float offset, float wheel, float drag, bool thumb_pressed, const ListMeasure& measure);

struct ThumbGeometry {
    float height_percent = 100.0f;
    float top_percent = 0.0f;
};

ThumbGeometry thumb_geometry(float offset, const ListMeasure& measure);

// The track at the window's right edge between `top` and `bottom` px, and its
// thumb; the caller marks both. Returns (track, thumb).
std::pair<engine::Entity, engine::Entity> spawn_scroll_bar(engine::Commands& commands, float top, float bottom);

// Writes only when the value differs, so a settled list changes nothing.
void set_display(engine::Mut<engine::Node>& node, bool shown);

// The steps after the list was found: hides the bar and returns to the top
// when the list fits, else scrolls and places the thumb.
void scroll_list(engine::Mut<engine::ScrollPosition>& scroll, engine::Mut<engine::Node>& thumb, bool thumb_pressed,
                 bool scrollable, const ListMeasure& measure, float wheel, float drag);

}  // namespace velmorin::game_state::common
