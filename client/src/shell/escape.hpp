#pragma once

// Escape quits the game from any screen.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/input/input.hpp"

namespace velmorin {

// Only a fresh press counts: holding the key writes one exit, not one per frame.
void close_on_esc(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::MessageWriter<engine::AppExit> exit);

}  // namespace velmorin
