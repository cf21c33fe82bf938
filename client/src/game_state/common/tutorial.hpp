#pragma once
// The guided tour's progress: read by the home screen, match making and the
// tour's own panel, written by the first two and by the tour.
#include <cstdint>

namespace velmorin::game_state::common {

// 0 welcome ... 15 finished or skipped (no panel, no outline).
struct Tutorial {
    std::uint8_t stage = 0;
};

// The tour's stages, in the order the player meets them.
namespace tutorial_stage {
inline constexpr std::uint8_t welcome = 0;
inline constexpr std::uint8_t how_to_play = 1;
inline constexpr std::uint8_t first_battle = 2;
inline constexpr std::uint8_t practice_battle = 3;  // from the pairing to the tour's Next in the battle
inline constexpr std::uint8_t practice_fight = 4;
inline constexpr std::uint8_t battle_complete = 5;
inline constexpr std::uint8_t connection_interrupted = 6;
inline constexpr std::uint8_t build_squad = 7;
inline constexpr std::uint8_t your_squads = 8;
inline constexpr std::uint8_t create_squad = 9;
inline constexpr std::uint8_t your_team = 10;
inline constexpr std::uint8_t create_hero = 11;
inline constexpr std::uint8_t choose_class = 12;
inline constexpr std::uint8_t choose_abilities = 13;
inline constexpr std::uint8_t equip_hero = 14;
}  // namespace tutorial_stage

inline constexpr std::uint8_t tutorial_finished = 15;

// The two stages of the practice battle, from the pairing to its end.
constexpr bool is_practice_stage(std::uint8_t stage) {
    return stage == tutorial_stage::practice_battle || stage == tutorial_stage::practice_fight;
}

}  // namespace velmorin::game_state::common
