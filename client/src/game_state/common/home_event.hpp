#pragma once
// What each home button does; the tour reads it to outline the button it asks for.
#include <cstdint>

namespace velmorin::game_state::common {

enum class HomeEvent : std::uint8_t { Play, Squads, Settings, Tutorial, Quit };

}  // namespace velmorin::game_state::common
