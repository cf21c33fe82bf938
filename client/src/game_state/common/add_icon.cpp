/*
 * Builds a plus sign from plain UI nodes: a fixed square with two crossing bars as its children,
 * added under the entity that the caller passes in.
 */
#include "game_state/common/add_icon.hpp"

#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/menu_style.hpp"

namespace velmorin::game_state::common {

// The size is in pixels and sets both the square's side and the bars' length; the bars stay 2
// pixels thick at any size.
void spawn_add_icon(engine::EntityCommands& parent, float size) {
    // Without a zero flex_shrink a crowded row could squeeze the square while the bars kept their
    // length and stuck out.
    engine::Node square{.width = engine::px(size),
                        .height = engine::px(size),
                        .align_items = engine::AlignItems::Center,
                        .justify_content = engine::JustifyContent::Center,
                        .flex_shrink = 0.0f};

    // Out of the flow, so the square centres both and they cross in its middle.
    auto bar = [](engine::Val width, engine::Val height) {
        return engine::Node{.position_type = engine::PositionType::Absolute, .width = width, .height = height};
    };
    parent.with_children([&](engine::ChildSpawner& children) {
        children.spawn(square, AddIcon{}, engine::FocusPolicy::Pass, engine::Pickable::ignore())
            .with_children([&](engine::ChildSpawner& icon) {
                for (auto node : {bar(engine::px(size), engine::px(2.0f)), bar(engine::px(2.0f), engine::px(size))}) {
                    icon.spawn(node, engine::BackgroundColor{menu_text_color},
                               engine::BorderRadius::all(engine::px(1.0f)), engine::FocusPolicy::Pass,
                               engine::Pickable::ignore());
                }
            });
    });
}

}  // namespace velmorin::game_state::common
