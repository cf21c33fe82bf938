#pragma once

// Between play and the match: a fresh connection, the squad (or the practice
// request) sent with a new player id, a turning circle while the server
// looks for an opponent, and the two player entities once it answers.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/tutorial.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "model/request.hpp"
#include "model/response.hpp"
#include "network/network.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::game_state::match_making {

inline constexpr std::string_view log_target = "velmorin::game_state::match_making";

// Exists only while the state is `MatchMaking`.
struct MyPlayerId {
    std::string id;  // lower-case hyphenated UUID v4
};

// On the camera and the root: all that goes when the state is left.
struct MatchMakingUi {};
struct Spinner {};
struct CancelButton {};

inline constexpr float spinner_radians_per_sec = 5.0f;

// Tutorial stages 3 and 4: the practice battle, which sends no squad.
bool is_practice_battle(const common::Tutorial& tutorial);

// The request that opens the search.
model::NetworkClientRequest search_request(const std::string& player_id, const common::Tutorial& tutorial,
                                           const common::SquadsResource& squads);

// Why a pairing cannot make a match: two players with different ids, one of them us.
std::optional<std::string> match_players_fault(const std::vector<model::Player>& players, std::string_view my_id);

void search_for_opponent(engine::Commands commands, engine::Res<common::Tutorial> tutorial,
                         engine::Res<common::SquadsResource> squads, engine::ResMut<network::Network> network);

void build_match_making_ui(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets);

void spawn_player(engine::Commands commands, std::optional<engine::Res<MyPlayerId>> my_id,
                  engine::MessageReader<network::NetworkServerResponseEvent> responses,
                  engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<network::Network> network);

void animate_spinner(engine::Res<engine::Time> time,
                     engine::Query<engine::Mut<engine::UiTransform>, engine::With<Spinner>> spinners);

void handle_cancel(engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                                 engine::Changed<engine::Interaction>, engine::With<CancelButton>>
                       buttons,
                   engine::Res<common::Tutorial> tutorial, engine::ResMut<network::Network> network,
                   engine::ResMut<engine::NextState<GameState>> next_state);

void remove_match_making_resource(engine::Commands commands,
                                  engine::Query<engine::Entity, engine::With<MatchMakingUi>> screen);

// Until its screen exists, the unreachable server is told in the log.
void report_server_unavailable(engine::Res<network::Network> network);

struct MatchMakingPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::match_making
