#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmorin::game_state {

enum class GameState : std::uint8_t {
    Loading,
    Updating,
    Playing,
    GameOverVictory,
    GameOverDefeat,
    GameOverAborted,
    ServerUnavailable,
    MatchMaking,
    Home,
    Squads,
    SquadEdition,
    InputText,
    HeroEdition,
    KeyBoardSettingsEdition,
};

inline constexpr std::size_t game_state_count = 14;

std::string_view to_string(GameState state);

// Marks the animated menu scene: it and its descendants outlive every screen.
struct MenuScene {};

}  // namespace velmorin::game_state

namespace velmorin {
using game_state::GameState;
}  // namespace velmorin
