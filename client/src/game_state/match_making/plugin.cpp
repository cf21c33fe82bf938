/*
 * Finds the player a match. Entering the state makes a fresh id, stores it as `MyPlayerId`, opens
 * the connection, sends the request that `search_request` picks and builds the waiting screen.
 * Each frame then looks for the server's `FindOpponent` answer, which is checked and turned into
 * two player entities, and for a press on Cancel. Leaving removes the screen and the id, while the
 * player entities stay for the battle.
 */
#include "game_state/match_making/plugin.hpp"

#include "engine/log/log.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/camera.hpp"
#include "game_state/common/players.hpp"
#include "game_state/common/menu_style.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace velmorin::game_state::match_making {

namespace log = engine::log;

namespace {

using common::Tutorial;

// The first block of a UUID, up to its hyphen, serves as the name: an id starting "3f2b8c1d-"
// plays as "3f2b8c1d".
constexpr std::size_t player_name_length = 8;
constexpr engine::Color spinner_faint_color = engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.08f);

}  // namespace

bool is_practice_battle(const Tutorial& tutorial) { return common::is_practice_stage(tutorial.stage); }

model::NetworkClientRequest search_request(const std::string& player_id, const Tutorial& tutorial,
                                           const common::SquadsResource& squads) {
    if (is_practice_battle(tutorial)) return model::NetworkClientRequest::StartTutorial{player_id};
    std::vector<model::Hero> heroes;
    // Every way in outside the practice battle checked the selection; an
    // empty squad is what the server gets should one not have.
    if (squads.selected < squads.squads.size()) heroes = squads.squads[static_cast<std::size_t>(squads.selected)].squad;
    return model::NetworkClientRequest::FindOpponent{player_id, player_id.substr(0, player_name_length),
                                                     std::move(heroes)};
}

// Returns the reason as the end of a log sentence, or nothing for a usable match. The count is
// tested first because the later tests read entries 0 and 1. While our id is unknown `my_id` is
// empty, so two players with ordinary ids fail the last test.
std::optional<std::string> match_players_fault(const std::vector<model::Player>& players, std::string_view my_id) {
    if (players.size() != 2) return "it names " + std::to_string(players.size()) + " players, not 2";
    if (players[0].id == players[1].id) return "both players have the id \"" + players[0].id + "\"";
    if (players[0].id != my_id && players[1].id != my_id)
        return "our id \"" + std::string(my_id) + "\" is not among them";
    return std::nullopt;
}

// The same id goes into the resource and the request: `spawn_player` later compares the server's
// players with it to tell us from the opponent, so the two must be equal.
void search_for_opponent(engine::Commands commands, engine::Res<Tutorial> tutorial,
                         engine::Res<common::SquadsResource> squads, engine::ResMut<network::Network> network) {
    std::string id = engine::platform::uuid_v4();
    commands.insert_resource(MyPlayerId{id});
    log::info(log_target, "{} as {}",
              is_practice_battle(*tutorial) ? "Asking for the practice battle" : "Searching for an opponent", id);
    network->connect();
    // Queued until the connection is up.
    network->send_request(search_request(id, *tutorial, *squads));
}

void build_match_making_ui(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets) {
    const engine::Handle<engine::FontSource>& font = common::menu_font(assets);

    commands.spawn(engine::camera_2d(), MatchMakingUi{});

    engine::Node root = common::menu_screen_root();
    root.row_gap = engine::px(36.0f);

    engine::Node circle{.width = engine::px(90.0f),
                        .height = engine::px(90.0f),
                        .border = engine::UiRect::all(engine::px(8.0f))};
    // One brighter side on a faint ring is what makes the turning visible; in a single colour the
    // circle would seem to stand still.
    engine::BorderColor circle_border = engine::BorderColor::all(spinner_faint_color);
    circle_border.top = common::menu_text_color;

    commands.spawn(root, MatchMakingUi{}).with_children([&](engine::ChildSpawner& screen) {
        screen.spawn(circle, Spinner{}, circle_border, engine::BorderRadius::max(), engine::UiTransform{});
        screen.spawn(common::menu_localized_text("Searching for an opponent...", 22.0f, font));
        screen
            .spawn(common::menu_centred_box(engine::px(220.0f), engine::px(70.0f)), CancelButton{}, engine::Button{},
                   engine::Interaction::None, engine::BackgroundColor{common::menu_button_rest_color})
            .with_children([&](engine::ChildSpawner& button) {
                button.spawn(common::menu_localized_text("Cancel", 22.0f, font));
            });
    });
}

// Acts on the first `FindOpponent` among the new responses and returns, so a second one read in
// the same frame cannot spawn another pair. The whole match is checked before anything is spawned,
// so a refusal leaves no player entity behind.
void spawn_player(engine::Commands commands, std::optional<engine::Res<MyPlayerId>> my_id,
                  engine::MessageReader<network::NetworkServerResponseEvent> responses,
                  engine::ResMut<engine::NextState<GameState>> next_state, engine::ResMut<network::Network> network) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* found = event.response.get_if<model::NetworkServerResponse::FindOpponent>();
        if (!found) continue;
        // Read in the frame the state was entered, before the id is in.
        const std::string_view id = my_id ? std::string_view((*my_id)->id) : std::string_view();
        // A match the battle cannot play is a server we cannot use.
        if (std::optional<std::string> fault = match_players_fault(found->players, id)) {
            log::warn(log_target, "Refusing the server's match: {}", *fault);
            network->disconnect();
            next_state->set(GameState::ServerUnavailable);
            return;
        }
        // The check above left two different ids, one of them ours, so exactly one of the two
        // entities gets `Enemy`.
        for (const model::Player& player : found->players) {
            engine::EntityCommands entity = commands.spawn(common::PlayerComponent{player}, common::Gold{player.gold});
            if (player.id != id) entity.insert(common::Enemy{});
        }
        log::info(log_target, "Match found against {}",
                  found->players[0].id == id ? found->players[1].name : found->players[0].name);
        next_state->set(GameState::Playing);
        return;
    }
}

// At 5 radians a second a full turn takes about 1.26 s. After 2 s the product is 10, and taking
// off one turn of 6.283 leaves an angle of about 3.717.
void animate_spinner(engine::Res<engine::Time> time,
                     engine::Query<engine::Mut<engine::UiTransform>, engine::With<Spinner>> spinners) {
    // From the total time, so that a stall in drawing does not slow the turn.
    // Kept within one turn, where a float is still precise after hours.
    const auto angle = static_cast<float>(
        std::fmod(static_cast<double>(spinner_radians_per_sec) * time->elapsed_secs_f64(), 2.0 * std::numbers::pi));
    for (auto [transform] : spinners) transform->rotation_radians = angle;
}

// Looks at buttons whose interaction has just changed and goes on only when `react_to_interaction`
// returns true. The screen is not touched here: the change of state leads to
// `remove_match_making_resource`, which clears it.
void handle_cancel(engine::Query<const engine::Interaction&, engine::Mut<engine::BackgroundColor>,
                                 engine::Changed<engine::Interaction>, engine::With<CancelButton>>
                       buttons,
                   engine::Res<Tutorial> tutorial, engine::ResMut<network::Network> network,
                   engine::ResMut<engine::NextState<GameState>> next_state) {
    for (auto [interaction, background] : buttons) {
        if (!common::react_to_interaction(interaction, background)) continue;
        // The practice battle sent no `FindOpponent`, so there is no search to cancel and the
        // connection is dropped instead.
        if (is_practice_battle(*tutorial)) {
            network->disconnect();
        } else {
            // Behind the search request when still connecting; the connection stays for the next search to replace.
            network->send_request(model::NetworkClientRequest::CancelFindOpponent{});
        }
        log::info(log_target, "Search cancelled");
        next_state->set(GameState::Home);
    }
}

void report_server_unavailable(engine::Res<network::Network> network) {
    log::warn(log_target, "The game server at {} cannot be reached", network->address);
}

// Runs however the state is left, be it by a match, a refusal or a cancel. The screen is found by
// its marker; the player entities are spawned without it and live on.
void remove_match_making_resource(engine::Commands commands,
                                  engine::Query<engine::Entity, engine::With<MatchMakingUi>> screen) {
    for (auto [entity] : screen) commands.entity(entity).despawn();
    commands.remove_resource<MyPlayerId>();
}

void MatchMakingPlugin::build(engine::App& app) const {
    // `search_for_opponent` and `handle_cancel` take `Tutorial` as a required resource, so it has
    // to exist before they run.
    app.init_resource<Tutorial>();
    app.add_systems(engine::OnEnter{GameState::MatchMaking},
                    engine::systems(engine::system<search_for_opponent>(), engine::system<build_match_making_ui>()));
    app.add_systems(engine::Update, engine::systems(engine::system<spawn_player>(), engine::system<animate_spinner>(),
                                                    engine::system<handle_cancel>())
                                        .run_if(engine::in_state(GameState::MatchMaking)));
    app.add_systems(engine::OnExit{GameState::MatchMaking}, remove_match_making_resource);
    app.add_systems(engine::OnEnter{GameState::ServerUnavailable}, report_server_unavailable);
}

}  // namespace velmorin::game_state::match_making
