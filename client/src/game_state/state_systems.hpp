#pragma once
// The two systems of the state machine itself: turning connection failures
// into state changes, and the common tear-down of a screen.
#include "engine/app/frame_phases.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/game_state.hpp"
#include "network/network.hpp"

namespace velmorin::game_state {

void handle_network_status(engine::Res<engine::State<GameState>> state,
                           engine::ResMut<engine::NextState<GameState>> next_state,
                           engine::MessageReader<network::NetworkStatusEvent> statuses);

// One info line per screen entered: "Entered state Home".
void log_state_entered(engine::Res<engine::State<GameState>> state);

// The frame log's line of each frame names the screen it drew ("state=Home"): start-up figures end at the
// first frame drawn of Home, not at its log line.
void note_state_in_frame_log(engine::Res<engine::State<GameState>> state,
                             engine::ResMut<engine::FramePhases> phases);

// Entities the engine makes for itself (window, monitors, pointers) carry
// `engine::EngineOwned`; observers carry `engine::Observer`.
void remove_state(engine::Commands commands,
                  engine::Query<engine::Entity, engine::Without<engine::EngineOwned>, engine::Without<engine::Observer>,
                                engine::Without<engine::Name>>
                      doomed,
                  engine::Query<engine::Entity, engine::With<MenuScene>> menu_scene,
                  engine::Query<const engine::Children&> children);

}  // namespace velmorin::game_state
