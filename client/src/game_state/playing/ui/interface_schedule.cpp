/*
 * Gives the interface's sets and phases their names; a value other than the first enumerator gets
 * the second's name.
 */
#include "game_state/playing/ui/interface_schedule.hpp"

namespace velmorin::game_state::playing::ui {

std::string_view to_string(PlayingUiSet set) { return set == PlayingUiSet::First ? "First" : "Last"; }

std::string_view to_string(PlayingUiPhase phase) { return phase == PlayingUiPhase::Turn ? "Turn" : "Heroes"; }

}  // namespace velmorin::game_state::playing::ui
