#pragma once

// A plus sign of two thin bars, beside the labels of the create buttons.

#include "engine/ecs/ecs.hpp"

namespace velmorin::game_state::common {

struct AddIcon {};

void spawn_add_icon(engine::EntityCommands& parent, float size);

}  // namespace velmorin::game_state::common
