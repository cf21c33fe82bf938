#pragma once

#include "engine/core/result.hpp"
#include "engine/input/key_code.hpp"

#include <string>
#include <string_view>

namespace velmorin::game_state::common {

using engine::KeyCode;

// The keys that step through heroes and abilities in battle.
struct KeyboardBindingsResource {
    KeyCode next_character = KeyCode::ArrowRight;
    KeyCode previous_character = KeyCode::ArrowLeft;
    KeyCode next_ability = KeyCode::KeyD;
    KeyCode previous_ability = KeyCode::KeyQ;
    bool is_loaded = false;

    bool operator==(const KeyboardBindingsResource&) const = default;
};

inline constexpr std::string_view keyboard_bindings_key = "KeyboardBindings";

std::string encode_keyboard_bindings(const KeyboardBindingsResource& bindings);

// Reads a whole "KeyboardBindings" file: all five keys required.
engine::Result<KeyboardBindingsResource> decode_keyboard_bindings(std::string_view text);

}  // namespace velmorin::game_state::common
