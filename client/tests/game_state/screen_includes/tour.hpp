#pragma once
// A file at the top that reaches into a screen: whoever includes it reaches that screen too.
#include "game_state/squads/plugin.hpp"
