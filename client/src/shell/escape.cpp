/*
 * Turns a just-pressed Escape into one success AppExit message; otherwise it writes nothing.
 */
#include "shell/escape.hpp"

namespace velmorin {

void close_on_esc(engine::Res<engine::ButtonInput<engine::KeyCode>> keys, engine::MessageWriter<engine::AppExit> exit) {
    if (keys->just_pressed(engine::KeyCode::Escape)) exit.write(engine::AppExit::success());
}

}  // namespace velmorin
