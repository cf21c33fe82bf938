#pragma once
// Text nodes of the battle interface: one font, one weight, and the English
// text shown until the localization rewrites it.
#include "game_state/common/ui_text.hpp"

#include <tuple>

namespace velmorin::game_state::playing::ui::ui_component::text {

using common::ui_key;
using common::ui_localized_text;
using common::ui_text;

// For images and labels the pointer should go through, to the button or the board.
inline std::tuple<engine::Pickable, engine::FocusPolicy> pass_through() {
    return {engine::Pickable::ignore(), engine::FocusPolicy::Pass};
}

}  // namespace velmorin::game_state::playing::ui::ui_component::text
