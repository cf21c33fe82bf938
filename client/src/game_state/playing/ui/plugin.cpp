#include "game_state/playing/ui/plugin.hpp"

#include "game_state/game_state.hpp"
#include "game_state/playing/3d/plugin.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/end_turn.hpp"
#include "game_state/playing/ui/gold_forecast.hpp"
#include "game_state/playing/ui/hero_panels.hpp"
#include "game_state/playing/ui/parameters.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/playing/ui/timer.hpp"
#include "game_state/playing/ui/turn_counter.hpp"
#include "game_state/playing/ui/your_turn.hpp"
#include "game_state/playing/ui/your_turn_banner.hpp"
#include "engine/render/custom_material.hpp"

namespace velmorin::game_state::playing::ui {

std::string_view to_string(PlayingUiSet set) { return set == PlayingUiSet::First ? "First" : "Last"; }

void setup_ui(engine::Commands commands) {
    engine::Node header;
    header.position_type = engine::PositionType::Absolute;
    header.left = engine::px(10.0f);
    header.right = engine::px(10.0f);
    header.top = engine::px(10.0f);
    engine::Node column;
    column.width = engine::percent(35.0f);
    column.flex_direction = engine::FlexDirection::Column;
    engine::Node middle;
    middle.flex_grow = 1.0f;
    middle.justify_content = engine::JustifyContent::Center;
    engine::Node footer_left;
    footer_left.position_type = engine::PositionType::Absolute;
    footer_left.left = engine::px(10.0f);
    footer_left.right = engine::px(170.0f);
    footer_left.bottom = engine::px(10.0f);
    engine::Node current_hero;
    current_hero.flex_direction = engine::FlexDirection::ColumnReverse;
    engine::Node footer_right;
    footer_right.position_type = engine::PositionType::Absolute;
    footer_right.right = engine::px(10.0f);
    footer_right.bottom = engine::px(10.0f);
    footer_right.align_items = engine::AlignItems::End;

    commands.spawn(header).with_children([&](engine::ChildSpawner& bar) {
        bar.spawn(column, HeaderLeft{});
        bar.spawn(middle, HeaderMiddle{});
        bar.spawn(column, HeaderRight{});
    });
    commands.spawn(footer_left, FooterLeft{}).with_children([&](engine::ChildSpawner& footer) {
        footer.spawn(current_hero, UiCharacterCurrentInfoContainer{});
    });
    commands.spawn(footer_right, FooterRight{});
}

void ignore_picking_on_layout_nodes(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::Added<engine::Node>, engine::Without<engine::Interaction>,
                  engine::Without<engine::Pickable>>
        nodes) {
    for (auto [entity] : nodes) commands.entity(entity).insert(engine::Pickable::ignore());
}

void PlayingUiPlugin::build(engine::App& app) const {
    using engine::system;
    const auto playing = engine::in_state(GameState::Playing);

    app.init_resource<TurnTimer>();
    app.add_plugin(engine::MaterialPlugin<YourTurnMaterial>{});
    app.add_message<three_d::UiCharacterAbilityEvent>();
    app.add_message<UiPlayerEvent>();
    app.configure_sets(engine::Update, engine::chain(PlayingUiSet::First, PlayingUiSet::Last));
    // The world marks what it has just taken away (a deselection, a removal) for the span from its
    // First part to its Last: the panels that follow those marks run in between.
    app.configure_sets(engine::Update, engine::SetConfigs(PlayingUiSet::First)
                                           .after(three_d::Playing3dSet::First)
                                           .before(three_d::Playing3dSet::Last));
    app.add_systems(engine::OnEnter{GameState::Playing}, system<setup_ui>());

    app.add_systems(engine::Update,
                    engine::systems(system<build_ui_player_indicator>(),        // player_indicator
                                    system<set_ui_current_player_indicator>(),  // player_indicator
                                    system<handle_ui_player_action>(),          // player_indicator
                                    system<set_ui_add_hero_visibility>(),       // player_indicator
                                    system<pulse_ui_add_hero_button>(),         // player_indicator
                                    system<set_ui_player_gold>(),               // player_indicator
                                    system<set_end_turn_visibility>()           // end_turn
                                    )
                        .in_set(PlayingUiSet::First)
                        .run_if(playing));
    app.add_systems(engine::Update,
                    engine::systems(system<update_gold_forecast>(),         // gold_forecast
                                    system<handle_gold_forecast_button>(),  // gold_forecast
                                    system<handle_gold_forecast_close>()    // gold_forecast
                                    )
                        .in_set(PlayingUiSet::First)
                        .run_if(playing));
    app.add_systems(engine::Update,
                    engine::systems(system<build_ui_end_turn>(),                                   // end_turn
                                    system<handle_ui_end_turn_action>(),                           // end_turn
                                    system<build_ui_parameters>().after<build_ui_end_turn>(),      // parameters
                                    system<handle_ui_parameter_action>(),                          // parameters
                                    system<ignore_picking_on_layout_nodes>(),                      // mod
                                    system<build_ui_turn_counter>(),                               // turn_counter
                                    system<update_ui_turn_counter>(),                              // turn_counter
                                    system<update_ui_timer>(),                                     // timer
                                    system<jiggle_timer>(),                                        // timer
                                    system<spawn_your_turn_banner>(),                              // your_turn
                                    system<animate_your_turn_banner>()                             // your_turn
                                    )
                        .in_set(PlayingUiSet::First)
                        .run_if(playing));
    app.add_plugin(HeroPanelsPlugin{});
}

}  // namespace velmorin::game_state::playing::ui
