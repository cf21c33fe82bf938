#pragma once
// The End turn button, shown on the local player's turns once a character of
// theirs is on the board; the turn passes only when the server says so.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/interface_schedule.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::ui::end_turn {

struct UiEndTurnEvent {};

void build_ui_end_turn(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                       engine::Query<engine::Entity, engine::Added<FooterRight>> footers);

// Whether the End turn button shows; it runs with the players' cards.
void register_end_turn_visibility(engine::App& app);

// The End turn button.
void register_end_turn(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::end_turn
