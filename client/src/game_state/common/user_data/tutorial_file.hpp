#pragma once
// The user data file of the tour: "pending" while the tour is to be shown, "done"
// after. The home screen writes the first, the tour reads it and writes the second.
#include <string_view>

namespace velmorin::game_state::common {

inline constexpr std::string_view tutorial_file = "Tutorial";
inline constexpr std::string_view tutorial_pending = "pending";
inline constexpr std::string_view tutorial_done = "done";

}  // namespace velmorin::game_state::common
