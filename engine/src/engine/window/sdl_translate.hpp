#pragma once
// SDL2 events to engine messages; separate so that it can be tested with
// hand-made events.
#include "engine/input/input.hpp"

#include <SDL2/SDL_events.h>

namespace engine {

KeyboardInput keyboard_input_from_sdl(const SDL_KeyboardEvent& event, bool text_input);
LogicalKey logical_key_from_sdl(SDL_Keycode sym);
MouseButton mouse_button_from_sdl(std::uint8_t button);
MouseWheel mouse_wheel_from_sdl(const SDL_MouseWheelEvent& event);
std::string utf8_from_code_point(std::uint32_t code_point);

}  // namespace engine
