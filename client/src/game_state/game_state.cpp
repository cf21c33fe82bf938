/*
 * Gives each game state a readable name.
 */
#include "game_state/game_state.hpp"

namespace velmorin::game_state {

// The views point to string literals, so they stay valid for the whole program. With no default
// case, a compiler can warn when a new enumerator lacks a name; a value outside the enumerators,
// such as a cast 14, yields "?".
std::string_view to_string(GameState state) {
    switch (state) {
        case GameState::Loading: return "Loading";
        case GameState::Updating: return "Updating";
        case GameState::Playing: return "Playing";
        case GameState::GameOverVictory: return "GameOverVictory";
        case GameState::GameOverDefeat: return "GameOverDefeat";
        case GameState::GameOverAborted: return "GameOverAborted";
        case GameState::ServerUnavailable: return "ServerUnavailable";
        case GameState::MatchMaking: return "MatchMaking";
        case GameState::Home: return "Home";
        case GameState::Squads: return "Squads";
        case GameState::SquadEdition: return "SquadEdition";
        case GameState::InputText: return "InputText";
        case GameState::HeroEdition: return "HeroEdition";
        case GameState::KeyBoardSettingsEdition: return "KeyBoardSettingsEdition";
    }
    return "?";
}

}  // namespace velmorin::game_state
