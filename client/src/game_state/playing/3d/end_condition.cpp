/*
 * Turns the server's end-of-game responses into a game-over state. The winner id is compared with
 * the local player's id, the player without the Enemy marker, to choose victory or defeat. Both
 * that path and the aborted one also disconnect from the network.
 */
#include "game_state/playing/3d/end_condition.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

void handle_end_condition(engine::Commands commands,
                          engine::MessageReader<network::NetworkServerResponseEvent> responses,
                          engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> local,
                          engine::ResMut<engine::NextState<GameState>> next, engine::ResMut<network::Network> network) {
    using model::NetworkServerResponse;
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const NetworkServerResponse& response = event.response;
        const auto* end = response.get_if<NetworkServerResponse::EndGame>();
        const auto* with_death = response.get_if<NetworkServerResponse::EndGameWithDeath>();
        // Past this check one of the two pointers is set, which is what lets the next line read
        // with_death whenever end is null.
        if (!end && !with_death) continue;
        const std::string& winner = end ? end->winner_id : with_death->winner_id;

        const common::PlayerComponent* me = nullptr;
        for (auto [player] : local) me = &player;
        if (!me) {
            engine::log::error(log_target, "Cannot determine the match result without a local player");
            network->disconnect();
            // With no local player there is no id to compare, so the match ends as aborted and
            // even a response with a death leaves no cinematic behind.
            next->set(GameState::GameOverAborted);
            continue;
        }
        if (with_death) commands.insert_resource(FinalDeathCinematic{.final_hero_id = with_death->character_id});
        next->set(me->player.id == winner ? GameState::GameOverVictory : GameState::GameOverDefeat);
        network->disconnect();
    }
}

}  // namespace

void register_end_condition(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Turn, engine::system<handle_end_condition>()));
}

}  // namespace velmorin::game_state::playing::three_d
