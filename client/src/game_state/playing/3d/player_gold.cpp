/*
 * Copies the gold amounts carried by server responses onto the players' `Gold` components. One
 * system reads the responses in order and picks the player by the kind of message: by id for a
 * gold update or the end of a turn, by the turn marker for a summon. Amounts are assigned, not
 * added, so of several messages for one player the last one read stands.
 */
#include "game_state/playing/3d/player_gold.hpp"

#include "engine/log/log.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

namespace {

using model::NetworkServerResponse;

// Whether a player has that id.
template <class Players>
bool set_gold_of(Players& players, const std::string& id, std::uint32_t gold) {
    // The loop goes on after a match, so if several entities carry the same id they all get the
    // amount.
    bool found = false;
    for (auto [amount, player, current] : players) {
        (void)current;
        if (player.player.id != id) continue;
        amount->amount = gold;
        found = true;
    }
    return found;
}

}  // namespace

void set_player_gold(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                     engine::Query<engine::Mut<common::Gold>, const common::PlayerComponent&,
                                   const CurrentPlayingPlayer*>
                         players) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const NetworkServerResponse& response = event.response;
        if (const auto* gold = response.get_if<NetworkServerResponse::PlayerGold>()) {
            if (!set_gold_of(players, gold->player_id, gold->gold))
                engine::log::warn(log_target, "Skipping the gold of player {}: no such player", gold->player_id);
        } else if (const auto* end_turn = response.get_if<NetworkServerResponse::EndTurn>()) {
            // The result is dropped here: `change_player_turn` reads the same message and warns
            // when the id matches nobody.
            set_gold_of(players, end_turn->player_id, end_turn->gold);
        } else if (const auto* spawn = response.get_if<NetworkServerResponse::SpawnCharacter>()) {
            // The summoner is whoever has the turn; the message names nobody.
            for (auto [amount, player, current] : players) {
                (void)player;
                if (current) amount->amount = spawn->gold;
            }
        }
    }
}

void register_player_gold(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Turn, engine::system<set_player_gold>()));
}

}  // namespace velmorin::game_state::playing::three_d
