/*
 * Keeps the `CurrentPlayingPlayer` marker on the player whose turn it is. When nobody holds it,
 * the system gives it to the player with the smallest order; after that, each `EndTurn` takes it
 * from its holder and gives it to the player named. Changes go through queued commands, so the
 * system itself remembers whom it marked during the run.
 */
#include "game_state/playing/3d/player_turn.hpp"

#include "engine/log/log.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

void end_turn_of(engine::Commands& commands, engine::Entity player) {
    commands.entity(player).remove<CurrentPlayingPlayer>().insert(common::RemoveComponent<CurrentPlayingPlayer>{});
}

}  // namespace

std::optional<engine::Entity> player_taking_turn(PlayerEntities& players, const std::string& player_id) {
    std::optional<engine::Entity> found;
    for (auto [entity, player] : players) {
        if (player.player.id == player_id) found = entity;
    }
    return found;
}

void change_player_turn(engine::Commands commands,
                        engine::MessageReader<network::NetworkServerResponseEvent> responses, PlayerEntities players,
                        engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>> current) {
    // The player marked during this run. The `current` query does not list a marker that is still
    // queued, so without this two `EndTurn` messages in one run, for A and then B, would leave
    // both marked.
    std::optional<engine::Entity> pending;
    if (current.is_empty() && !players.is_empty()) {
        // The first turn goes to the smallest order; equal orders keep the query's order.
        std::vector<std::pair<std::uint64_t, engine::Entity>> by_order;
        for (auto [entity, player] : players) by_order.emplace_back(player.player.order, entity);
        std::stable_sort(by_order.begin(), by_order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        pending = by_order.front().second;
        commands.entity(*pending).insert(CurrentPlayingPlayer{});
    }
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* end_turn = event.response.get_if<model::NetworkServerResponse::EndTurn>();
        if (!end_turn) continue;
        // Old holders lose the marker before the new one gets it, since the message may name the
        // same player again.
        for (auto [entity] : current) end_turn_of(commands, entity);
        if (pending) end_turn_of(commands, *pending);
        pending = player_taking_turn(players, end_turn->player_id);
        if (pending) commands.entity(*pending).insert(CurrentPlayingPlayer{});
        else engine::log::warn(log_target, "The turn of player {} goes to nobody: no such player", end_turn->player_id);
    }
}

void register_player_turn(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Turn, engine::system<change_player_turn>()));
}

}  // namespace velmorin::game_state::playing::three_d
