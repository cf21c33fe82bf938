/*
 * Builds the End turn button when a FooterRight area appears, shows or hides it according to whose
 * turn it is, and sends the player's request to the network. The three systems share no state but
 * the UiEndTurnEvent marker on the button, by which two of them find what the first one spawned.
 * They all run in the Turn phase, though visibility is registered separately.
 */
#include "game_state/playing/ui/end_turn.hpp"

#include "game_state/common/menu_style.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"

namespace velmorin::game_state::playing::ui::end_turn {

using namespace ui_component::text;

void build_ui_end_turn(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                       engine::Query<engine::Entity, engine::Added<FooterRight>> footers) {
    // The Added filter matches a footer only when it is new, so each match's frame gets its button
    // once. If several were new together, the last one would take it.
    std::optional<engine::Entity> footer;
    for (auto [entity] : footers) footer = entity;
    if (!footer) return;
    engine::Node button{.height = engine::px(35.0f),
                        .align_items = engine::AlignItems::Center,
                        .margin = {.left = engine::px(0.0f), .right = engine::px(0.0f), .top = engine::px(10.0f),
                                   .bottom = engine::px(0.0f)},
                        .padding = engine::UiRect::axes(engine::px(10.0f), engine::px(0.0f))};
    engine::ChildSpawner(commands, *footer)
        .spawn(button, engine::Button{}, engine::Interaction::None, UiEndTurnEvent{},
               engine::BackgroundColor{common::menu_button_rest_color}, engine::NodeVisibility::Inherited)
        .with_children([&](engine::ChildSpawner& b) {
            b.spawn(ui_localized_text(ui_key("End turn"), 14.0f, common::menu_text_color, assets->font));
        });
}

namespace {

void set_end_turn_visibility(
    engine::Query<const common::Enemy*, engine::With<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        players,
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>, engine::Without<common::Enemy>> own,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<UiEndTurnEvent>> buttons) {
    bool own_turn = false;
    // A player without the Enemy component is the local one, so a null pointer means our turn.
    // With no current player at all the flag stays false and the button is hidden.
    for (auto [enemy] : players) own_turn = own_turn || enemy == nullptr;
    const bool shown = own_turn && !own.is_empty();
    for (auto [visibility] : buttons)
        visibility.set_if_neq(shown ? engine::NodeVisibility::Visible : engine::NodeVisibility::Hidden);
}

void handle_ui_end_turn_action(
    engine::Res<network::Network> network,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::With<UiEndTurnEvent>>
        buttons) {
    for (auto [interaction, background] : buttons) {
        switch (interaction) {
            // Changed<Interaction> lets a press through once, so holding the button down does not
            // repeat the request. The colour is left alone here, and nothing about the turn is
            // altered locally.
            case engine::Interaction::Pressed: network->send_request(model::NetworkClientRequest::EndTurn{}); break;
            case engine::Interaction::Hovered: background->color = common::menu_button_hover_color; break;
            case engine::Interaction::None: background->color = common::menu_button_rest_color; break;
        }
    }
}

}  // namespace

void register_end_turn_visibility(engine::App& app) {
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Turn, engine::system<set_end_turn_visibility>()));
}

void register_end_turn(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Turn, system<build_ui_end_turn>(), system<handle_ui_end_turn_action>()));
}

}  // namespace velmorin::game_state::playing::ui::end_turn
