#pragma once
// Fixed when the program is built (see this folder's CMakeLists.txt).
#include <string_view>

namespace velmorin::game_state::update {

// 32 lowercase hexadecimal digits: a digest of the sources and build settings, unless the build sets it;
// empty in a program that does not carry it (a test).
std::string_view build_id();
// Empty in a build without an update service.
std::string_view build_update_host();

}  // namespace velmorin::game_state::update
