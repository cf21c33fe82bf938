#pragma once
// Where the current hero's card goes, at the bottom left.
namespace velmorin::game_state::playing::ui {

struct UiCharacterCurrentInfoContainer {};

}  // namespace velmorin::game_state::playing::ui
