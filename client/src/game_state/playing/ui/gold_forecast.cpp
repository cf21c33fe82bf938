/*
 * Forecasts the gold both sides will receive on coming turns and shows it in two header sections
 * and a popup. The state is a GoldForecast component: the current turn, whose turn it is, and each
 * side's next gain. Every EndTurn response advances it, after which the section texts and their
 * order are refreshed and an open popup is removed. Pressing the forecast button projects ten
 * turns ahead from that component into a new popup, without changing it.
 */
#include "game_state/playing/ui/gold_forecast.hpp"

#include "game_state/common/menu_style.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "game_state/playing/ui/ui_component/text.hpp"
#include "shell/button_style.hpp"

#include <algorithm>

namespace velmorin::game_state::playing::ui::gold_forecast {

using namespace ui_component::text;

namespace {

constexpr engine::Color light_text = engine::Color::srgb(0.90f, 0.91f, 0.92f, 1.0f);
constexpr engine::Color faint_white = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.45f);

// The alpha sets the use of the same side colour: 0.1 behind a popup row, 0.2 behind a turn pill,
// 1.0 for text.
engine::Color side_color(bool local, float alpha) {
    engine::Color color = local ? local_side_color : enemy_side_color;
    color.a = alpha;
    return color;
}

engine::Color gold_border(float alpha) {
    engine::Color color = forecast_gold;
    color.a = alpha;
    return color;
}

engine::Node centred_row(float gap) {
    return engine::Node{.align_items = engine::AlignItems::Center, .column_gap = engine::px(gap)};
}

void spawn_income_row(engine::ChildSpawner& panel, const common::AssetsResource& assets, const GoldIncomeRow& row) {
    engine::Node line = centred_row(0.0f);
    line.width = engine::percent(100.0f);
    line.padding = engine::UiRect::axes(engine::px(14.0f), engine::px(6.0f));
    line.justify_content = engine::JustifyContent::SpaceBetween;
    engine::Node coin{.width = engine::px(18.0f), .height = engine::px(18.0f)};
    panel
        .spawn(line, engine::BackgroundColor{side_color(row.local, 0.1f)}, engine::BorderRadius::all(engine::px(8.0f)))
        .with_children([&](engine::ChildSpawner& r) {
            r.spawn(centred_row(10.0f)).with_children([&](engine::ChildSpawner& left) {
                left.spawn(ui_localized_text(ui_key("Turn {value}", std::to_string(row.turn)), 18.0f, light_text,
                                             assets.font));
                left.spawn(ui_localized_text(ui_key(row.local ? "You" : "Enemy"), 12.0f, faint_white, assets.font));
            });
            r.spawn(centred_row(5.0f)).with_children([&](engine::ChildSpawner& right) {
                right.spawn(coin, engine::UiImage{.image = assets.coins_image}, pass_through());
                right.spawn(ui_text(gain_text(row.gain), 18.0f, side_color(row.local, 1.0f), assets.font));
            });
        });
}

// The full-screen backdrop is the popup's root and carries both UiGoldForecastPopup and
// UiGoldForecastClose, so a press outside the panel closes it just as the Close button does. Its
// rows are computed once, here; they do not follow later turns, which is why update_gold_forecast
// removes the popup when the turn changes.
void spawn_gold_income_popup(engine::Commands& commands, const common::AssetsResource& assets,
                             const GoldForecast& forecast) {
    engine::Node backdrop{.position_type = engine::PositionType::Absolute,
                          .width = engine::percent(100.0f),
                          .height = engine::percent(100.0f),
                          .align_items = engine::AlignItems::Center,
                          .justify_content = engine::JustifyContent::Center};

    engine::Node panel{.width = engine::px(400.0f),
                       .max_width = engine::percent(95.0f),
                       .align_items = engine::AlignItems::Center,
                       .padding = engine::UiRect::all(engine::px(22.0f)),
                       .border = engine::UiRect::all(engine::px(2.0f)),
                       .flex_direction = engine::FlexDirection::Column,
                       .row_gap = engine::px(6.0f)};

    engine::Node close = common::menu_centred_box(engine::px(160.0f), engine::px(40.0f));
    close.margin.top = engine::px(14.0f);

    commands
        .spawn(backdrop, engine::Button{}, engine::Interaction::None, button_style::StaticButton{}, UiGoldForecastPopup{},
               UiGoldForecastClose{}, engine::BackgroundColor{engine::Color::srgb(0.0f, 0.0f, 0.0f, 0.7f)},
               engine::GlobalZIndex{200})
        .with_children([&](engine::ChildSpawner& root) {
            root.spawn(panel, engine::BorderColor::all(gold_border(0.5f)),
                       engine::BackgroundColor{engine::Color::srgb(0.04f, 0.04f, 0.05f, 0.96f)},
                       engine::BorderRadius::all(engine::px(14.0f)), engine::FocusPolicy::Block)
                .with_children([&](engine::ChildSpawner& p) {
                    p.spawn(ui_localized_text(ui_key("Gold income", std::nullopt, true), 22.0f, forecast_gold, assets.font));
                    auto subtitle = ui_localized_text(ui_key("Gold gained at the start of each turn"), 12.0f, faint_white,
                                                      assets.font);
                    // The text helper returns a tuple of components, so the margin has to be set
                    // on its Node before the tuple is moved into the spawn.
                    std::get<engine::Node>(subtitle).margin.bottom = engine::px(10.0f);
                    p.spawn(std::move(subtitle));
                    for (const GoldIncomeRow& row : project_gold_income(forecast)) spawn_income_row(p, assets, row);
                    p.spawn(close, engine::Button{}, engine::Interaction::None, UiGoldForecastClose{},
                            engine::BackgroundColor{engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f)})
                        .with_children([&](engine::ChildSpawner& b) {
                            b.spawn(ui_localized_text(ui_key("Close"), 18.0f, light_text, assets.font), pass_through());
                        });
                });
        });
}

}  // namespace

// Turns alternate between the sides, so the side that is not playing gains on the next turn and
// the playing side on the one after. On turn 5 with the local player playing, the enemy's answer
// is 6 and the local one 7.
std::uint32_t next_gain_turn(const GoldForecast& forecast, bool local) {
    return forecast.turn + 1u + (forecast.local_turn == local ? 1u : 0u);
}

std::uint32_t next_gold_gain(std::uint32_t gain) {
    // The test before subtracting prevents unsigned wrap-around for gains under 200. Each step
    // takes off 200 but never goes below 200: 1000 gives 800, 350 gives 150 and is raised to 200,
    // and 200 stays 200.
    const std::uint32_t lowered = gain >= 200u ? gain - 200u : 0u;
    return std::max(lowered, 200u);
}

engine::FlexDirection sections_direction(const GoldForecast& forecast) {
    // The two turns always differ by one, so there is no tie to settle. While the local player is
    // playing, 7 >= 6 reverses the row; on the enemy's turn the children keep their spawn order.
    return next_gain_turn(forecast, true) >= next_gain_turn(forecast, false) ? engine::FlexDirection::RowReverse
                                                                              : engine::FlexDirection::Row;
}

// The side whose turn begins receives its announced gain now, so only that side's amount moves on
// to the following one. If turn 5 passes to the local player with a next gain of 800, the turn
// becomes 6 and the local gain 600, while the enemy's is untouched.
void advance_gold_forecast(GoldForecast& forecast, bool local_turn_begins) {
    forecast.turn += 1u;
    forecast.local_turn = local_turn_begins;
    std::uint32_t& gain = local_turn_begins ? forecast.local_next_gain : forecast.enemy_next_gain;
    gain = next_gold_gain(gain);
}

std::string gain_text(std::uint32_t gain) { return "+" + std::to_string(gain); }

std::array<GoldIncomeRow, 10> project_gold_income(const GoldForecast& forecast) {
    const bool playing = forecast.local_turn;
    // These are copies, so stepping them through the projection leaves the forecast as it was.
    std::uint32_t next_side = playing ? forecast.enemy_next_gain : forecast.local_next_gain;
    std::uint32_t playing_side = playing ? forecast.local_next_gain : forecast.enemy_next_gain;
    std::array<GoldIncomeRow, 10> rows;
    // Odd steps belong to the side not playing now, even steps to the one playing, which agrees
    // with next_gain_turn. On turn 5, local playing, with 800 next for the enemy and 600 for the
    // local player, the rows start 6 enemy +800, 7 local +600, 8 enemy +600, 9 local +400.
    for (std::uint32_t k = 1; k <= 10; ++k) {
        const bool odd = k % 2 == 1;
        std::uint32_t& gain = odd ? next_side : playing_side;
        rows[k - 1] = {forecast.turn + k, gain, odd ? !playing : playing};
        // The row above has already stored the amount; gain is a reference, so this prepares the
        // same side's row two steps later.
        gain = next_gold_gain(gain);
    }
    return rows;
}

// Draws one side's section with its values at build time. The UiGoldNextTurn and UiGoldNextGain
// markers carry the side, and update_gold_forecast relies on them to rewrite the right texts
// later.
void build_ui_gold_section(engine::ChildSpawner& row, const common::AssetsResource& assets, const GoldForecast& forecast,
                           bool local) {
    engine::Node section{.align_items = engine::AlignItems::Center, .flex_direction = engine::FlexDirection::Column};
    engine::Node pill{.padding = engine::UiRect::axes(engine::px(6.0f), engine::px(1.0f))};
    engine::Node coin{.width = engine::px(20.0f), .height = engine::px(20.0f)};
    const std::uint32_t gain = local ? forecast.local_next_gain : forecast.enemy_next_gain;

    row.spawn(section).with_children([&](engine::ChildSpawner& s) {
        s.spawn(centred_row(6.0f)).with_children([&](engine::ChildSpawner& header) {
            header.spawn(ui_localized_text(ui_key(local ? "You" : "Enemy", std::nullopt, true), 12.0f,
                                           engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.6f), assets.font));
            header
                .spawn(pill, engine::BackgroundColor{side_color(local, 0.2f)}, engine::BorderRadius::all(engine::px(6.0f)))
                .with_children([&](engine::ChildSpawner& p) {
                    p.spawn(ui_localized_text(ui_key("Turn {value}", std::to_string(next_gain_turn(forecast, local))),
                                              12.0f, side_color(local, 1.0f), assets.font),
                            UiGoldNextTurn{local});
                });
        });
        s.spawn(centred_row(5.0f)).with_children([&](engine::ChildSpawner& gains) {
            gains.spawn(coin, engine::UiImage{.image = assets.coins_image}, pass_through());
            gains.spawn(ui_text(gain_text(gain), 22.0f, side_color(local, 1.0f), assets.font), UiGoldNextGain{local});
        });
    });
}

namespace {

void update_gold_forecast(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> locals,
    engine::Query<engine::Mut<GoldForecast>> forecasts,
    engine::Query<const UiGoldNextGain&, engine::Mut<engine::Text>> gains,
    engine::Query<const UiGoldNextTurn&, engine::Mut<common::LocalizedText>> turns,
    engine::Query<engine::Mut<engine::Node>, engine::With<UiGoldSections>> sections,
    engine::Query<engine::Entity, engine::With<UiGoldForecastPopup>> popups) {
    bool any = false;
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* end_turn = event.response.get_if<model::NetworkServerResponse::EndTurn>();
        if (!end_turn) continue;
        any = true;
        // The player id in the response is taken as the one whose turn begins; an id that matches
        // no local player counts as the enemy's. Several responses in one run each advance the
        // forecast, so no turn is skipped.
        bool local = false;
        for (auto [player] : locals) local = local || player.player.id == end_turn->player_id;
        for (auto [forecast] : forecasts) advance_gold_forecast(*forecast, local);
    }
    if (!any) return;
    for (auto [popup] : popups) commands.entity(popup).despawn();

    // One forecast feeds all the labels, since they carry only a side and no link to a particular
    // component. Without any forecast they are left as they are.
    std::optional<GoldForecast> first;
    for (auto [forecast] : forecasts) {
        first = forecast.read();
        break;
    }
    if (!first) return;
    for (auto [side, text] : gains) text->text = gain_text(side.local ? first->local_next_gain : first->enemy_next_gain);
    for (auto [node] : sections) node->flex_direction = sections_direction(*first);
    // The turn label is a localized pattern, so only its value is replaced; the gain is plain text
    // and is written whole.
    for (auto [side, localized] : turns) localized->value = std::to_string(next_gain_turn(*first, side.local));
}

void handle_gold_forecast_button(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const engine::Interaction&, const GoldForecast&, engine::Mut<engine::BorderColor>,
                  engine::Changed<engine::Interaction>, engine::With<UiGoldForecastButton>>
        buttons,
    engine::Query<engine::Entity, engine::With<UiGoldForecastPopup>> popups) {
    // Read once before the loop, so the flag must be set by hand after a spawn; otherwise two
    // buttons pressed in the same run would open two popups.
    bool open = !popups.is_empty();
    for (auto [interaction, forecast, border] : buttons) {
        switch (interaction) {
            case engine::Interaction::Pressed:
                if (!open) spawn_gold_income_popup(commands, *assets, forecast);
                open = true;
                break;
            case engine::Interaction::Hovered: *border = engine::BorderColor::all(gold_border(1.0f)); break;
            case engine::Interaction::None: *border = engine::BorderColor::all(gold_border(0.5f)); break;
        }
    }
}

void handle_gold_forecast_close(
    engine::Commands commands,
    engine::Query<const engine::Interaction&, engine::Changed<engine::Interaction>, engine::With<UiGoldForecastClose>>
        closers,
    engine::Query<engine::Entity, engine::With<UiGoldForecastPopup>> popups) {
    bool pressed = false;
    // The backdrop and the Close button share the marker, so a press on either is enough. Hover
    // changes also arrive here and are ignored.
    for (auto [interaction] : closers) pressed = pressed || interaction == engine::Interaction::Pressed;
    if (!pressed) return;
    for (auto [popup] : popups) commands.entity(popup).despawn();
}

}  // namespace

void register_gold_forecast(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    interface_systems(PlayingUiPhase::Turn, system<update_gold_forecast>(), system<handle_gold_forecast_button>(),
                                      system<handle_gold_forecast_close>()));
}

}  // namespace velmorin::game_state::playing::ui::gold_forecast
