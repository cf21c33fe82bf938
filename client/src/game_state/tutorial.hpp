#pragma once
// The guided tour's progress: read by the home screen, match making and the
// tour's own panel, written by the first two and by the tour.
#include <cstdint>

namespace velmorin::game_state {

// 0 welcome ... 15 finished or skipped (no panel, no outline).
struct Tutorial {
    std::uint8_t stage = 0;
};

inline constexpr std::uint8_t tutorial_finished = 15;

// The two buttons of the tour's panel.
enum class TutorialButton : std::uint8_t { Next, Skip };

// Exists from a Skip during the practice battle until the game leaves it.
struct SkipPlayingCleanup {};

}  // namespace velmorin::game_state
