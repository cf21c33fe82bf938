#pragma once

#include <string>
#include <string_view>

namespace velmorin::game_state::common {

// The French text of an English ability effect description, composed from the
// effect table's sentences and templates, durations and conditions; parts that
// nothing translates stay in English.
std::string translate_effect_text(std::string_view english);

}  // namespace velmorin::game_state::common
