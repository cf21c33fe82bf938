#pragma once

// A bin of three bars in the light text colour, on the delete buttons of the
// squads list and the remove buttons of the squad's hero cards.

#include "engine/ecs/ecs.hpp"

namespace velmorin::game_state::common {

engine::EntityCommands& spawn_trash_icon(engine::EntityCommands& parent);

}  // namespace velmorin::game_state::common
