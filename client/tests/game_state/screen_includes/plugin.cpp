// The top adds every screen; no screen includes it.
#include "game_state/home/plugin.hpp"
#include "game_state/squads/plugin.hpp"
#include "game_state/tutorial/plugin.hpp"
