#pragma once
// What the screens share, reaching into one of them.
#include "game_state/squads/plugin.hpp"
