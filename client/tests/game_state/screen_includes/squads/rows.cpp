// Reaches into another screen.
#include "game_state/home/plugin.hpp"
#include "game_state/squads/plugin.hpp"
