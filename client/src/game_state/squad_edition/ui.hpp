#pragma once

#include "engine/render/color.hpp"

namespace velmorin::game_state::squad_edition::ui {

// A hero card's remove button at rest; the screen's button system and the card builder both paint it.
inline constexpr engine::Color remove_color = engine::Color::srgb(0.72f, 0.16f, 0.16f, 1.0f);

struct SquadCostCard {};
// The fill of the cost bar.
struct SquadCostBar {};

}  // namespace velmorin::game_state::squad_edition::ui
