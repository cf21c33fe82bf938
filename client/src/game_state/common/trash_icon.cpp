/*
 * Builds a small icon from plain UI nodes, without an image, inside the element passed in: a
 * column of a short bar, a wide bar and a hollow box. The same parent is returned so that calls
 * can be chained.
 */
#include "game_state/common/trash_icon.hpp"

#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/menu_style.hpp"

namespace velmorin::game_state::common {

engine::EntityCommands& spawn_trash_icon(engine::EntityCommands& parent) {
    auto sized = [](float width, float height) {
        return engine::Node{.width = engine::px(width), .height = engine::px(height)};
    };
    // The children fill the 15 pixels exactly: 2 + 1 + 2 + 1 + 9, counting the two gaps; changing
    // a bar's height means changing this too.
    engine::Node column = sized(14.0f, 15.0f);
    column.flex_direction = engine::FlexDirection::Column;
    column.align_items = engine::AlignItems::Center;
    column.row_gap = engine::px(1.0f);
    engine::Node body = sized(10.0f, 9.0f);
    body.border = engine::UiRect::all(engine::px(2.0f));
    const engine::BorderRadius body_corners{engine::px(0.0f), engine::px(0.0f), engine::px(2.0f), engine::px(2.0f)};
    parent.with_children([&](engine::ChildSpawner& button) {
        button.spawn(column, engine::FocusPolicy::Pass).with_children([&](engine::ChildSpawner& icon) {
            icon.spawn(sized(6.0f, 2.0f), engine::BackgroundColor{menu_text_color});
            icon.spawn(sized(14.0f, 2.0f), engine::BackgroundColor{menu_text_color});
            icon.spawn(body, engine::BorderColor::all(menu_text_color), body_corners);
        });
    });
    return parent;
}

}  // namespace velmorin::game_state::common
