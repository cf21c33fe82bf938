#pragma once

#include <string_view>

namespace velmorin::util {

// The exit status of a stop.
inline constexpr int stop_exit_status = 1;

// Logs the message as an error and ends the process with `stop_exit_status`,
// for broken invariants and user data the program cannot go on without. No
// abort: a stop is the program's decision, not a crash, and leaves no core.
[[noreturn]] void stop_program(std::string_view message);

}  // namespace velmorin::util
