#pragma once
// Fixed when the program is built (see this folder's CMakeLists.txt).
#include <string_view>

namespace velmorin::game_state::update {

// 32 lowercase hexadecimal digits, drawn anew at each configuration unless the build sets it.
std::string_view build_id();
// Empty in a build without an update service.
std::string_view build_update_host();

}  // namespace velmorin::game_state::update
