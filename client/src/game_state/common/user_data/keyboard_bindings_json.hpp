#pragma once

#include "game_state/common/user_data/keyboard_bindings.hpp"

#include "model/json.hpp"

namespace velmorin::game_state::common {

// `parse_key_code`: a key name as a JSON string; "D", "Q", "Left" and "Right"
// stand for KeyD, KeyQ, ArrowLeft and ArrowRight.
bool parse_key_code(const model::json::Value& value, KeyCode& key, model::json::Error& error);
void encode_key_code(model::json::Writer& writer, KeyCode key);

}  // namespace velmorin::game_state::common
