/*
 * Spawns the marked, empty areas of the battle screen on entering Playing: a header bar with three
 * columns, a bottom left area for the current hero and a bottom right corner. Other features find
 * these areas by their marker components and attach their own content; the End turn button, for
 * one, waits for FooterRight to be added. A second system makes new nodes without an Interaction
 * ignore the pointer.
 */
#include "game_state/playing/ui/frame.hpp"

#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/game_state.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"

namespace velmorin::game_state::playing::ui {

namespace {

void setup_ui(engine::Commands commands) {
    engine::Node header{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(10.0f),
                        .right = engine::px(10.0f),
                        .top = engine::px(10.0f)};
    engine::Node column{.width = engine::percent(35.0f), .flex_direction = engine::FlexDirection::Column};
    // The side columns take 35% each and the middle grows into the rest, about 30% of the bar.
    engine::Node middle{.justify_content = engine::JustifyContent::Center, .flex_grow = 1.0f};
    engine::Node footer_left{.position_type = engine::PositionType::Absolute,
                             .left = engine::px(10.0f),
                             .right = engine::px(170.0f),
                             .bottom = engine::px(10.0f)};
    // The reversed column stacks its children upwards, the first one lowest.
    engine::Node current_hero{.flex_direction = engine::FlexDirection::ColumnReverse};
    engine::Node footer_right{.position_type = engine::PositionType::Absolute,
                              .right = engine::px(10.0f),
                              .bottom = engine::px(10.0f),
                              .align_items = engine::AlignItems::End};

    commands.spawn(header).with_children([&](engine::ChildSpawner& bar) {
        bar.spawn(column, HeaderLeft{});
        bar.spawn(middle, HeaderMiddle{});
        bar.spawn(column, HeaderRight{});
    });
    commands.spawn(footer_left, FooterLeft{}).with_children([&](engine::ChildSpawner& footer) {
        footer.spawn(current_hero, character_current_info::UiCharacterCurrentInfoContainer{});
    });
    commands.spawn(footer_right, FooterRight{});
}

// Only buttons take the pointer; the board stays reachable under everything else.
void ignore_picking_on_layout_nodes(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::Added<engine::Node>, engine::Without<engine::Interaction>,
                  engine::Without<engine::Pickable>>
        nodes) {
    // The decision is made once, while the node is new: a button must be spawned with its
    // Interaction already on it, or it will be marked as ignored. A node that brings its own
    // Pickable keeps it.
    for (auto [entity] : nodes) commands.entity(entity).insert(engine::Pickable::ignore());
}

}  // namespace

// The empty frame on entering the match, and the pointer let through its layout nodes.
void register_frame(engine::App& app) {
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_ui>());
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Turn, engine::system<ignore_picking_on_layout_nodes>()));
}

}  // namespace velmorin::game_state::playing::ui
