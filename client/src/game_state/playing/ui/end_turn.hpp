#pragma once
// The End turn button, shown on the local player's turns once a character of
// theirs is on the board; the turn passes only when the server says so.
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "network/network.hpp"

namespace velmorin::game_state::playing::ui {

struct UiEndTurnEvent {};

void build_ui_end_turn(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                       engine::Query<engine::Entity, engine::Added<FooterRight>> footers);

void set_end_turn_visibility(
    engine::Query<const common::Enemy*, engine::With<three_d::CurrentPlayingPlayer>,
                  engine::With<common::PlayerComponent>>
        players,
    engine::Query<engine::Entity, engine::With<three_d::CharacterComponent>, engine::Without<common::Enemy>> own,
    engine::Query<engine::Mut<engine::NodeVisibility>, engine::With<UiEndTurnEvent>> buttons);

void handle_ui_end_turn_action(
    engine::Res<network::Network> network,
    engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                  engine::Changed<engine::Interaction>, engine::With<UiEndTurnEvent>>
        buttons);

}  // namespace velmorin::game_state::playing::ui
