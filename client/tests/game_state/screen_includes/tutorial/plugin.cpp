// The tour reaches into the screen whose buttons it outlines, and reads the stage from common/.
#include "game_state/common/tutorial.hpp"
#include "game_state/home/plugin.hpp"
