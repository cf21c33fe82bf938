#pragma once

#include <string_view>

namespace velmorin::util {

// Ends the program after writing the message to standard error. For broken
// invariants and user data the program cannot go on without.
[[noreturn]] void stop_program(std::string_view message);

}  // namespace velmorin::util
