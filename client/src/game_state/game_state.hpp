#pragma once
#include <cstdint>
#include <string_view>

namespace velmorin {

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

}  // namespace velmorin
