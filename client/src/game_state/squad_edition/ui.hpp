#pragma once

namespace velmorin::game_state::squad_edition::ui {

struct SquadCostCard {};
// The fill of the cost bar.
struct SquadCostBar {};

}  // namespace velmorin::game_state::squad_edition::ui
