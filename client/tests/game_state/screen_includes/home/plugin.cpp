// Reaches the squads screen through a file at the top.
#include "game_state/tour.hpp"
