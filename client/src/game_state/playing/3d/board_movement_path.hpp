#pragma once
// The path preview: the shortest walk from the ready current character to the
// hovered cell within its movement points, less the tackle of adjacent enemies.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "model/board_position.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmorin::game_state::playing::three_d {

inline constexpr std::uint64_t path_board_side = max_board_side;

// Which cells of the 16 by 16 board a walk may enter.
struct WalkableCells {
    std::array<bool, path_board_side * path_board_side> cells{};
    bool at(model::BoardPosition cell) const {
        return cell.i < path_board_side && cell.j < path_board_side && cells[cell.j * path_board_side + cell.i];
    }
    void set(model::BoardPosition cell, bool walkable) {
        if (cell.i < path_board_side && cell.j < path_board_side) cells[cell.j * path_board_side + cell.i] = walkable;
    }
};

// Movement points lost to one adjacent enemy: a tenth of its Blocking above the mover's Dodge.
std::int32_t tackle_of(std::int32_t enemy_blocking, std::int32_t mover_dodge);

// Breadth first, neighbours in the order +i, +j, -i, -j; the path starts on
// `from` and ends on `to`, at most `budget` steps; none when out of reach.
std::optional<std::vector<model::BoardPosition>> find_movement_path(model::BoardPosition from, model::BoardPosition to,
                                                                    std::int32_t budget, const WalkableCells& walkable);

bool has_etheration(std::span<const model::AbilityEffect> effects);

// The current character's path under the pointer.
void register_board_movement_path(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
