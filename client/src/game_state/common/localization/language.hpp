/*
 * The languages the interface can be shown in, held in one byte.
 */
#pragma once

#include <cstdint>

namespace velmorin::game_state::common {

enum class Language : std::uint8_t { English = 0, French = 1 };

}  // namespace velmorin::game_state::common
