#pragma once

// The JSON form of the language, for the settings' field list.

#include "game_state/common/user_data/settings_resource.hpp"

#include "model/json.hpp"

namespace velmorin::game_state::common {

void encode(model::json::Writer& writer, Language language);
// `deserialize_language`: "English" or "French", also as {"French":null}.
bool decode(const model::json::Value& value, Language& language, model::json::Error& error);

}  // namespace velmorin::game_state::common
