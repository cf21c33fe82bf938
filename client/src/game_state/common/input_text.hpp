#pragma once

// A request for one line of text from the text input screen, and its answer.

#include "game_state/game_state.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velmorin::game_state::common {

template <class State>
struct InputTextResourceFor {
    std::optional<std::uint64_t> max_length;  // bytes of UTF-8
    std::optional<std::string> prompt;        // English key
    std::optional<State> return_state;
    bool operator==(const InputTextResourceFor&) const = default;
};

using InputTextResource = InputTextResourceFor<GameState>;

// The submitted text, exactly as typed.
struct InputTextEvent {
    std::string text;
};

}  // namespace velmorin::game_state::common
