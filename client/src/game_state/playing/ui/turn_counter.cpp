/*
 * Builds the button in the middle of the header, which holds the turn number and the two gold
 * sections, and keeps the number up to date. The build runs when a HeaderMiddle area is newly
 * added and stores a starting GoldForecast on the button, worked out from the players present at
 * that moment. From then on the number changes only through EndTurn responses from the server,
 * which are added to the count kept in UiTurnCounter.
 */
#include "game_state/playing/ui/turn_counter.hpp"

#include "game_state/playing/ui/gold_forecast.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"
#include "shell/button_style.hpp"

#include <algorithm>

namespace velmorin::game_state::playing::ui::turn_counter {

using namespace ui_component::text;
using gold_forecast::build_ui_gold_section;
using gold_forecast::forecast_gold;
using gold_forecast::GoldForecast;
using gold_forecast::sections_direction;
using gold_forecast::UiGoldForecastButton;
using gold_forecast::UiGoldSections;
using player_indicator::find_player_by_side;
using player_indicator::PlayerSides;

namespace {

// Works out the forecast from the player components alone. A side whose player is not there yet
// gets a gain of 0.
GoldForecast initial_forecast(PlayerSides& players) {
    GoldForecast forecast;
    const std::optional<common::PlayerComponent> local = find_player_by_side(players, true);
    const std::optional<common::PlayerComponent> enemy = find_player_by_side(players, false);
    forecast.local_next_gain = local ? local->player.current_gold_increment : 0u;
    forecast.enemy_next_gain = enemy ? enemy->player.current_gold_increment : 0u;
    std::optional<std::uint64_t> smallest;
    // The first player seeds the minimum with its own order, so no sentinel is needed: orders 2
    // then 1 give 2, then 1. With no players it stays empty.
    for (auto [player, is_enemy] : players) smallest = std::min(smallest.value_or(player.player.order), player.player.order);
    // The lowest order is taken to have the turn. With no players at all the local side is
    // assumed; with players but no local one the result is false.
    forecast.local_turn = !smallest || (local && local->player.order == *smallest);
    return forecast;
}

engine::Node separator() {
    return engine::Node{.width = engine::px(1.5f), .height = engine::px(36.0f)};
}

void build_ui_turn_counter(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                           engine::Query<engine::Entity, engine::Added<HeaderMiddle>> areas,
                           engine::Query<const common::PlayerComponent&, const common::Enemy*> players) {
    // The system runs in every Update, so this leaves before the forecast is computed unless a
    // header area has just appeared.
    if (areas.is_empty()) return;
    const GoldForecast forecast = initial_forecast(players);
    const engine::BackgroundColor separator_color{engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.15f)};

    engine::Node button{.height = engine::px(60.0f),
                        .align_items = engine::AlignItems::Center,
                        .align_self = engine::AlignSelf::Start,
                        .padding = engine::UiRect::axes(engine::px(22.0f), engine::px(6.0f)),
                        .border = engine::UiRect::all(engine::px(2.0f)),
                        .column_gap = engine::px(16.0f)};
    engine::Node turn_column{.align_items = engine::AlignItems::Center,
                             .flex_direction = engine::FlexDirection::Column};
    // The direction is taken from the starting forecast, the same value that is spawned on the
    // button and handed to both gold sections, so the parts agree from the first frame.
    engine::Node sections{.align_items = engine::AlignItems::Center,
                          .flex_direction = sections_direction(forecast),
                          .column_gap = engine::px(16.0f)};
    // A copy, so that the alpha can be halved for the border while the turn number below keeps the
    // full color.
    engine::Color border = forecast_gold;
    border.a = 0.5f;

    for (auto [area] : areas) {
        engine::ChildSpawner(commands, area)
            .spawn(button, engine::Button{}, engine::Interaction::None, button_style::StaticButton{}, forecast,
                   UiGoldForecastButton{}, engine::BackgroundColor{engine::Color::srgb(0.07f, 0.08f, 0.10f, 0.85f)},
                   engine::BorderColor::all(border), engine::BorderRadius::all(engine::px(12.0f)))
            .with_children([&](engine::ChildSpawner& b) {
                b.spawn(turn_column).with_children([&](engine::ChildSpawner& column) {
                    column.spawn(ui_localized_text(ui_key("TURN"), 12.0f, engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.6f),
                                                   assets->font));
                    // The text and the counter's value must start out equal, since the text is not
                    // rewritten until the first EndTurn arrives. They sit on one entity because
                    // the update system queries them together.
                    column.spawn(ui_text("1", 22.0f, forecast_gold, assets->font), UiTurnCounter{1});
                });
                b.spawn(separator(), separator_color);
                b.spawn(sections, UiGoldSections{}).with_children([&](engine::ChildSpawner& row) {
                    build_ui_gold_section(row, *assets, forecast, true);
                    row.spawn(separator(), separator_color);
                    build_ui_gold_section(row, *assets, forecast, false);
                });
            });
    }
}

void update_ui_turn_counter(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                            engine::Query<engine::Mut<engine::Text>, engine::Mut<UiTurnCounter>> counters) {
    // Responses are counted first and applied once, so several in one frame are not lost: two
    // EndTurn responses take the number from 3 to 5. The player who ended the turn is not looked
    // at, so turns of both sides count.
    std::uint32_t ends = 0;
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        if (event.response.get_if<model::NetworkServerResponse::EndTurn>()) ++ends;
    }
    // Leaving here keeps the texts untouched in frames without a turn end.
    if (ends == 0) return;
    for (auto [text, counter] : counters) {
        counter->turn += ends;
        text->text = std::to_string(counter->turn);
    }
}

}  // namespace

void register_turn_counter(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Turn, system<build_ui_turn_counter>(), system<update_ui_turn_counter>()));
}

}  // namespace velmorin::game_state::playing::ui::turn_counter
