#pragma once
// An entity gliding from one cell to the next.
#include "model/board_position.hpp"

namespace velmorin::game_state::playing::three_d {

struct BoardMovement {
    model::BoardPosition from;
    model::BoardPosition to;
};

}  // namespace velmorin::game_state::playing::three_d
