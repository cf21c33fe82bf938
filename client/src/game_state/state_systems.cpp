/*
 * Turns connection trouble into a screen change, reports the current screen to the logs and clears
 * a screen's entities away. A network status matters only in MatchMaking and Playing; elsewhere it
 * is just logged. Which status arrived makes no difference to the screen chosen.
 */
#include "game_state/state_systems.hpp"

#include <unordered_set>

#include "engine/log/log.hpp"

namespace velmorin::game_state {

void handle_network_status(engine::Res<engine::State<GameState>> state,
                           engine::ResMut<engine::NextState<GameState>> next_state,
                           engine::MessageReader<network::NetworkStatusEvent> statuses) {
    for (network::NetworkStatusEvent status : statuses.read()) {
        // The first change queued wins: a status read while another change is pending is dropped,
        // so it cannot replace, say, the Home that a Skip has just asked for.
        if (next_state.read().is_pending()) continue;
        if (state->current == GameState::MatchMaking) {
            next_state->set(GameState::ServerUnavailable);
        } else if (state->current == GameState::Playing) {
            next_state->set(GameState::GameOverAborted);
        } else {
            // The framework's diagnostic channel: silent in the program.
            engine::log::debug(engine::log::diagnostic_target, "Ignoring network event {}", network::to_string(status));
        }
    }
}

void log_state_entered(engine::Res<engine::State<GameState>> state) {
    if (state.is_changed()) engine::log::info("velmorin::game_state", "Entered state {}", to_string(state->current));
}

void note_state_in_frame_log(engine::Res<engine::State<GameState>> state,
                             engine::ResMut<engine::FramePhases> phases) {
    phases->note("state", to_string(state->current));
}

void remove_state(engine::Commands commands,
                  engine::Query<engine::Entity, engine::Without<engine::EngineOwned>, engine::Without<engine::Observer>,
                                engine::Without<engine::Name>>
                      doomed,
                  engine::Query<engine::Entity, engine::With<MenuScene>> menu_scene,
                  engine::Query<const engine::Children&> children) {
    // Collected in full before the despawn loop, because the menu scene's descendants may
    // themselves match `doomed`. An entity with a Name is spared by the query, so one that must go
    // with its screen must not carry a Name.
    std::unordered_set<engine::Entity> keep;
    for (auto [scene] : menu_scene) {
        keep.insert(scene);
        for (engine::Entity e : engine::descendants(children, scene)) keep.insert(e);
    }
    for (auto [entity] : doomed)
        if (!keep.count(entity)) commands.entity(entity).despawn();
}

}  // namespace velmorin::game_state
