#pragma once
// Each player's card at the top: name, whose turn, gold, the add-hero button
// and the turn timer's badge beside it.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"

#include <optional>
#include <string>

namespace velmorin::game_state::playing::ui::player_indicator {

// The player id each node belongs to, compared as text.
struct UiPlayerIndicatorContainer {
    std::string player_id;
};
struct UiPlayerTurnLabel {
    std::string player_id;
};
struct UiPlayerGold {
    std::string player_id;
};
// The add-hero button, and the message its press writes.
using three_d::UiPlayerEvent;

using PlayerSides = engine::Query<const common::PlayerComponent&, const common::Enemy*>;

// The first player whose carrying `Enemy` differs from `local`: with true the
// local player, with false the opponent.
std::optional<common::PlayerComponent> find_player_by_side(PlayerSides& players, bool local);

inline constexpr engine::Color card_background = engine::Color::srgb(0.07f, 0.08f, 0.10f, 0.85f);
inline constexpr engine::Color card_border = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.12f);
inline constexpr engine::Color local_green = engine::Color::srgb(0.25f, 0.85f, 0.25f, 1.0f);
inline constexpr engine::Color enemy_red = engine::Color::srgb(0.95f, 0.20f, 0.20f, 1.0f);

struct CardLook {
    engine::Color background;
    engine::Color border;
    engine::Color outline;
    bool operator==(const CardLook&) const = default;
};
CardLook card_look(bool has_turn, bool enemy);

// The add-hero outline while it pulses, at the clock's elapsed seconds.
engine::Outline pulse_outline(engine::Outline outline, float elapsed_secs);

void build_ui_player_indicator(
    engine::Commands commands, engine::Res<common::AssetsResource> assets,
    engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::Added<common::PlayerComponent>> players,
    engine::Query<engine::Entity, engine::With<HeaderLeft>> left,
    engine::Query<engine::Entity, engine::With<HeaderRight>> right);

// The players' cards: whose turn, their gold, the add-hero button.
void register_player_indicator(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::player_indicator
