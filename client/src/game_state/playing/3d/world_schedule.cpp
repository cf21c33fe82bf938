/*
 * Names the world's sets and phases as text and decides in which game states its systems run.
 */
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

std::string_view to_string(Playing3dSet set) { return set == Playing3dSet::First ? "First" : "Last"; }

std::string_view to_string(Playing3dPhase phase) {
    switch (phase) {
    case Playing3dPhase::Land: return "Land";
    case Playing3dPhase::Board: return "Board";
    case Playing3dPhase::Characters: return "Characters";
    case Playing3dPhase::Moves: return "Moves";
    case Playing3dPhase::Selection: return "Selection";
    case Playing3dPhase::Bars: return "Bars";
    case Playing3dPhase::Turn: return "Turn";
    case Playing3dPhase::Abilities: return "Abilities";
    case Playing3dPhase::Scenery: return "Scenery";
    case Playing3dPhase::Texts: return "Texts";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new phase lacks a name.
    return "?";
}

bool is_battle_state(GameState state) {
    return state == GameState::Playing || state == GameState::GameOverVictory ||
           state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
}

// Run condition that world_systems attaches to its groups; outside these four states they are
// skipped.
bool in_battle_state(engine::Res<engine::State<GameState>> state) { return is_battle_state(state->current); }

}  // namespace velmorin::game_state::playing::three_d
