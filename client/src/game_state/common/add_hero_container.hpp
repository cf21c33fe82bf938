#pragma once
// The battle's add-hero panel, as the board and the tour see it.

namespace velmorin::game_state::common {

// Marks the add-hero panel: while it is open, presses stay off the board and the tour's panel is hidden.
struct AddHeroContainer {};

}  // namespace velmorin::game_state::common
