#pragma once
// The client's own forecast of each side's next gold gain, beside the turn
// counter, and the "Gold income" popup that projects it over ten turns.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/common/palette.hpp"
#include "game_state/common/players.hpp"
#include "network/network.hpp"

#include <array>
#include <cstdint>

namespace velmorin::game_state::playing::ui::gold_forecast {

struct GoldForecast {
    std::uint32_t turn = 1;
    std::uint32_t local_next_gain = 0;
    std::uint32_t enemy_next_gain = 0;
    bool local_turn = true;
    bool operator==(const GoldForecast&) const = default;
};

struct UiGoldForecastButton {};
struct UiGoldSections {};
// true: the local player's section.
struct UiGoldNextTurn {
    bool local = true;
};
struct UiGoldNextGain {
    bool local = true;
};
struct UiGoldForecastPopup {};
// The popup's backdrop and its Close button.
struct UiGoldForecastClose {};

inline constexpr engine::Color local_side_color = engine::Color::srgb(0.55f, 0.95f, 0.55f, 1.0f);
inline constexpr engine::Color enemy_side_color = engine::Color::srgb(1.0f, 0.35f, 0.35f, 1.0f);
inline constexpr engine::Color forecast_gold = common::battle_gold_color;

// The side playing now gains again two turns on, the other at the next turn.
std::uint32_t next_gain_turn(const GoldForecast& forecast, bool local);
// What a side gains at its following turn start after gaining `gain`: 200 less, never under 200.
std::uint32_t next_gold_gain(std::uint32_t gain);
// The side that gains sooner stands first.
engine::FlexDirection sections_direction(const GoldForecast& forecast);
// The forecast after the server starts a turn of that side.
void advance_gold_forecast(GoldForecast& forecast, bool local_turn_begins);
std::string gain_text(std::uint32_t gain);

struct GoldIncomeRow {
    std::uint32_t turn = 0;
    std::uint32_t gain = 0;
    bool local = true;
    bool operator==(const GoldIncomeRow&) const = default;
};
std::array<GoldIncomeRow, 10> project_gold_income(const GoldForecast& forecast);

void build_ui_gold_section(engine::ChildSpawner& row, const common::AssetsResource& assets, const GoldForecast& forecast,
                           bool local);

// The gold forecast and its popup.
void register_gold_forecast(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::gold_forecast
