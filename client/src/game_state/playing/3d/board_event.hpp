#pragma once
// A pointer event on one tile of the board, written by the tile's observers;
// and the message that the match's board has been built.
#include "engine/ecs/ecs.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::three_d {

enum class BoardEventKind : std::uint8_t { PointerEntered = 0, Pressed = 1, PointerLeft = 2 };

struct BoardEvent {
    BoardEventKind kind = BoardEventKind::PointerEntered;
    engine::Entity tile = engine::Entity::placeholder();
};

// The match's board has been built from the server's `Board`; the terrain and the grid follow it.
struct BoardBuiltEvent {};

}  // namespace velmorin::game_state::playing::three_d
