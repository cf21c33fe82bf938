#pragma once

// JSON pieces shared by the user data files.

#include "model/json.hpp"

namespace velmorin::game_state::common {

// The "is_loaded" entry of an object being written.
inline void serialize_is_loaded(model::json::Writer& writer, bool is_loaded) {
    writer.key("is_loaded");
    writer.boolean(is_loaded);
}

}  // namespace velmorin::game_state::common
