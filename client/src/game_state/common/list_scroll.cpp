/*
 * Does the arithmetic and the node updates behind a scrolling list. The wheel and drag messages
 * are summed, the layout's measure tells whether the content overflows, and both lead to a new
 * offset and a thumb placed to match. Offsets are logical pixels while measures are physical, so
 * the inverse scale factor converts between them.
 */
#include "game_state/common/list_scroll.hpp"

#include "engine/ui/visual.hpp"

#include <algorithm>

namespace velmorin::game_state::common {

float wheel_pixels(engine::MessageReader<engine::MouseWheel>& wheels) {
    float total = 0.0f;
    // A wheel that reports lines counts 40 pixels for each, the others give pixels already: 2
    // lines and 15 pixels make 95.
    for (const engine::MouseWheel& wheel : wheels.read())
        total += wheel.unit == engine::MouseScrollUnit::Line ? wheel.y * wheel_line_pixels : wheel.y;
    return total;
}

float drag_delta(engine::MessageReader<engine::MouseMotion>& motions) {
    float total = 0.0f;
    for (const engine::MouseMotion& motion : motions.read()) total += motion.delta.y;
    return total;
}

ListMeasure measure_list(const engine::ComputedNode& node) {
    return {node.size.y, node.content_size.y, node.inverse_scale_factor};
}

bool list_scrollable(const ListMeasure& measure, float slack) {
    return measure.visible > 0.0f && measure.visible + slack < measure.content;
}

float scrolled_offset(float offset, float wheel, float drag, bool thumb_pressed, const ListMeasure& m) {
    offset -= wheel;
    // The content moves as many times farther than the thumb as it is taller than the view.
    if (thumb_pressed) offset += drag * m.inverse_scale * m.content / m.visible;
    // With a view of 400, content of 1600 and an inverse scale of 0.5, a drag of 10 adds 20 and
    // the limit is 600. The limit is applied last and is negative when the content is shorter than
    // the view, so this is meant for lists that overflow.
    return std::min((m.content - m.visible) * m.inverse_scale, std::max(0.0f, offset));
}

ThumbGeometry thumb_geometry(float offset, const ListMeasure& m) {
    // In the same list the thumb is 25 percent high; at the limit of 600 its top is at 75 percent,
    // so it ends exactly at the bottom of the track.
    return {m.visible / m.content * 100.0f, offset / m.inverse_scale / m.content * 100.0f};
}

std::pair<engine::Entity, engine::Entity> spawn_scroll_bar(engine::Commands& commands, float top, float bottom) {
    engine::Node track{.position_type = engine::PositionType::Absolute,
                       .right = engine::px(12.0f),
                       .top = engine::px(top),
                       .bottom = engine::px(bottom),
                       .width = engine::px(8.0f)};
    // Fills the track until `scroll_list` sizes it; its percentages are taken of the track, its
    // parent.
    engine::Node thumb{.position_type = engine::PositionType::Absolute,
                       .width = engine::percent(100.0f),
                       .height = engine::percent(100.0f)};
    // The thumb takes presses so that it can be dragged, but it is no button.
    const engine::Entity thumb_entity =
        commands
            .spawn(thumb, engine::BorderRadius::all(engine::px(4.0f)),
                   engine::BackgroundColor{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.3f)}, engine::Interaction::None)
            .id();
    const engine::Entity track_entity =
        commands
            .spawn(track, engine::BorderRadius::all(engine::px(4.0f)),
                   engine::BackgroundColor{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.06f)})
            .add_child(thumb_entity)
            .id();
    return {track_entity, thumb_entity};
}

void set_display(engine::Mut<engine::Node>& node, bool shown) {
    const engine::Display wanted = shown ? engine::Display::Flex : engine::Display::None;
    if (node.read().display != wanted) node->display = wanted;
}

void scroll_list(engine::Mut<engine::ScrollPosition>& scroll, engine::Mut<engine::Node>& thumb, bool thumb_pressed,
                 bool scrollable, const ListMeasure& measure, float wheel, float drag) {
    set_display(thumb, scrollable);
    if (!scrollable) {
        // A list that shrank while scrolled would otherwise keep its first rows out of view.
        if (scroll.read().offset_y != 0.0f) scroll->offset_y = 0.0f;
        return;
    }
    // Runs without any input as well, so that the clamp pulls the offset back when the content
    // gets shorter.
    const float offset = scrolled_offset(scroll.read().offset_y, wheel, drag, thumb_pressed, measure);
    if (offset != scroll.read().offset_y) scroll->offset_y = offset;
    const ThumbGeometry geometry = thumb_geometry(offset, measure);
    if (thumb.read().height != engine::percent(geometry.height_percent))
        thumb->height = engine::percent(geometry.height_percent);
    if (thumb.read().top != engine::percent(geometry.top_percent)) thumb->top = engine::percent(geometry.top_percent);
}

}  // namespace velmorin::game_state::common
