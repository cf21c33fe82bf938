// The end screen reads the battle world it ends, but not its interface.
#include "game_state/playing/3d/world.hpp"
#include "game_state/playing/ui/text.hpp"
