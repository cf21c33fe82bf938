/*
 * Builds the cogwheel and its pop-up menu when the bottom right footer appears, then reacts to
 * presses on them. The cogwheel and the menu entries carry the same component, UiParameterEvent,
 * and its value tells the handler what a press means. The cogwheel's value also serves as the
 * record of whether the menu is open, so it has to change together with the menu container's
 * visibility. The entries' values stay fixed after spawning.
 */
#include "game_state/playing/ui/parameters.hpp"

#include "game_state/common/menu_style.hpp"
#include "game_state/playing/ui/end_turn.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"

namespace velmorin::game_state::playing::ui::parameters {

using namespace ui_component::text;

namespace {

// The value put on the entry is what links it to an action, since the handler looks at that number
// and not at the label. The name is used as a localization key, so it must be one the text tables
// know.
void spawn_menu_entry(engine::ChildSpawner& menu, const common::AssetsResource& assets, const char* name,
                      std::uint8_t value) {
    engine::Node entry{.height = engine::px(35.0f),
                       .align_items = engine::AlignItems::Center,
                       .padding = engine::UiRect::axes(engine::px(10.0f), engine::px(0.0f))};
    menu.spawn(entry, engine::Button{}, engine::Interaction::None,
               engine::BackgroundColor{common::menu_button_rest_color})
        .insert(UiParameterEvent{value})
        .with_children([&](engine::ChildSpawner& b) {
            b.spawn(ui_localized_text(ui_key(name), 14.0f, common::menu_text_color, assets.font));
        });
}

// Matches a footer only when it has just been added, so the menu is built once per footer and
// other frames return early. If several were added together, the last one gets the menu.
void build_ui_parameters(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                         engine::Query<engine::Entity, engine::Added<FooterRight>> footers) {
    std::optional<engine::Entity> footer;
    for (auto [entity] : footers) footer = entity;
    if (!footer) return;

    // Absolute placement lifts the menu 45 px above the footer's bottom edge, so opening it does
    // not push the footer's other content around.
    engine::Node menu{.position_type = engine::PositionType::Absolute,
                      .right = engine::px(0.0f),
                      .bottom = engine::px(45.0f),
                      .flex_direction = engine::FlexDirection::Column};
    // A strip that joins the menu to the cogwheel below it. It starts 45 px under the menu's
    // bottom edge and is 46 px tall, so it spans the gap and overlaps the menu by 1 px, leaving no
    // seam. Change it together with the menu's 45 px offset.
    engine::Node tab{.position_type = engine::PositionType::Absolute,
                     .right = engine::px(0.0f),
                     .bottom = engine::px(-45.0f),
                     .width = engine::px(35.0f),
                     .height = engine::px(46.0f)};
    engine::Node cogwheel{.width = engine::px(35.0f),
                          .height = engine::px(35.0f),
                          .align_items = engine::AlignItems::Center,
                          .justify_content = engine::JustifyContent::Center,
                          .margin = {.left = engine::px(10.0f), .right = engine::px(0.0f), .top = engine::px(0.0f),
                                     .bottom = engine::px(0.0f)},
                          .padding = engine::UiRect::all(engine::px(10.0f))};
    engine::Node image{.width = engine::percent(100.0f), .height = engine::percent(100.0f)};

    engine::ChildSpawner root(commands, *footer);
    // Starts hidden, which must agree with the closed value given to the cogwheel below; otherwise
    // the first press would appear to do nothing.
    root.spawn(menu, engine::BackgroundColor{common::menu_button_rest_color}, engine::NodeVisibility::Hidden)
        .insert(UiParameterContainer{})
        .with_children([&](engine::ChildSpawner& m) {
            m.spawn(tab, engine::BackgroundColor{common::menu_button_rest_color});
            spawn_menu_entry(m, *assets, "Settings", UiParameterEvent::settings);
            spawn_menu_entry(m, *assets, "Surrender", UiParameterEvent::surrender);
        });
    root.spawn(cogwheel, engine::Button{}, engine::Interaction::None,
               engine::BackgroundColor{common::menu_button_rest_color})
        .insert(UiParameterEvent{UiParameterEvent::closed})
        .with_children([&](engine::ChildSpawner& b) {
            b.spawn(image, engine::UiImage{.image = assets->cogwheel_image}, pass_through());
        });
}

// Looks at buttons whose interaction changed since the last run, so holding a button down does not
// repeat its action. Hover and rest just recolour the button; what is left after those two
// branches is a press, which keeps the colour the button had.
void handle_ui_parameter_action(
    engine::Commands commands, engine::Res<network::Network> network, engine::Res<common::SettingsResource> settings,
    engine::Res<common::AssetsResource> assets,
    engine::Query<engine::Entity, engine::With<common::SettingsPanel>> panels,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>, engine::Mut<UiParameterEvent>,
                  engine::Changed<engine::Interaction>>
        buttons,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<UiParameterContainer>> menus) {
    for (auto [interaction, background, event] : buttons) {
        if (interaction == engine::Interaction::Hovered) {
            background->color = common::menu_button_hover_color;
            continue;
        }
        if (interaction == engine::Interaction::None) {
            background->color = common::menu_button_rest_color;
            continue;
        }
        const std::uint8_t value = event.read().value;
        if (value == UiParameterEvent::closed || value == UiParameterEvent::open) {
            // Without a menu container the press is dropped before the cogwheel's value flips, so
            // the value cannot drift from what is on screen.
            std::optional<engine::Mut<engine::NodeVisibility>> last;
            for (auto [visibility] : menus) last = visibility;
            if (!last) continue;
            // The stored value is the state before the press. From 0 the menu becomes Visible and
            // the value 1; the next press finds 1, hides the menu and stores 0.
            const bool opening = value == UiParameterEvent::closed;
            **last = opening ? engine::NodeVisibility::Visible : engine::NodeVisibility::Hidden;
            event->value = opening ? UiParameterEvent::open : UiParameterEvent::closed;
        } else if (value == UiParameterEvent::settings) {
            // The menu stays open behind the settings panel, as neither entry touches its
            // visibility. The existing panels are handed over along with the request for a new
            // one.
            common::spawn_settings_panel(commands, *assets, *settings, panels);
        } else if (value == UiParameterEvent::surrender) {
            // Sent on the press itself; nothing in the interface changes here.
            network->send_request(model::NetworkClientRequest::Surrender{});
        }
    }
}

}  // namespace

void register_parameters(engine::App& app) {
    using engine::system;
    // The build follows End turn's so that the cogwheel takes its place to the right of that
    // button. The press handler needs no edge, since a menu that does not exist yet has no buttons
    // to match.
    app.add_systems(engine::Update, interface_systems(PlayingUiPhase::Turn, system<build_ui_parameters>().after<end_turn::build_ui_end_turn>(),
                                                      system<handle_ui_parameter_action>()));
}

}  // namespace velmorin::game_state::playing::ui::parameters
