#pragma once
// The board: built from the server's `Board`, one block, four stone faces and
// one pickable tile per cell, plus an obstacle on each forbidden cell.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/common/add_hero_container.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/components.hpp"
#include "model/response.hpp"
#include "network/network.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace velmorin::game_state::playing::three_d {

struct CellComponent {};

struct BoardPositionComponent {
    std::uint64_t i = 0;
    std::uint64_t j = 0;
    bool operator==(const BoardPositionComponent&) const = default;
    bool is(const model::BoardPosition& cell) const { return i == cell.i && j == cell.j; }
};

// The highlight a tile shows; each highlighting feature writes its own, and the hovered ones from
// the tile's hover state.
struct CellColorState {
    std::uint8_t value = 0;
};
inline constexpr std::uint8_t no_color = 0;
inline constexpr std::uint8_t path_color = 1;               // the current character's path
inline constexpr std::uint8_t reach_color = 2;              // the armed ability's reach
inline constexpr std::uint8_t aimed_color = 3;              // the hovered cell in reach
inline constexpr std::uint8_t placement_color = 4;          // where a new hero may go
inline constexpr std::uint8_t hovered_placement_color = 5;  // the hovered placement cell
inline constexpr std::uint8_t area_color = 6;               // the aimed ability's area
inline constexpr std::uint8_t cell_color_count = 7;

// Whether the pointer is over the tile.
struct CellEventState {
    std::uint8_t value = 0;

    static constexpr std::uint8_t Outside = 0;
    static constexpr std::uint8_t Over = 1;
    bool hovered() const { return value != Outside; }
};

struct ForbiddenCell {};
struct OccultingCell {};

// While the add-hero panel is open, presses stay off the board.
using common::AddHeroContainer;

// Draws block models and quarter turns; a fixed seed gives a fixed board.
struct BoardRandomResource {
    std::mt19937_64 generator{std::random_device{}()};
};

// The UTC month (1..12) that picks the obstacle model; unset: today's.
struct BoardCalendarResource {
    std::optional<unsigned> month;
};

// The battle's board is 16 by 16 (the paths, the border's rings and the camera count on it):
// larger boards are refused.
inline constexpr std::size_t max_board_side = 16;

inline constexpr float tile_height = 0.0005f;

// The tile of each cell, found by position: one pass over the tiles, then a look-up per cell.
class TilesByCell {
public:
    // The first tile met of each cell.
    template <class Tiles>
    explicit TilesByCell(Tiles& tiles) {
        for (auto [entity, position] : tiles) {
            if (position.i >= max_board_side || position.j >= max_board_side) continue;
            engine::Entity& slot = tiles_[index(position.i, position.j)];
            if (slot.is_placeholder()) slot = entity;
        }
    }
    std::optional<engine::Entity> at(const model::BoardPosition& cell) const;
    // The cell's slot in a board-sized array; only for cells on the board.
    static std::size_t index(std::uint64_t i, std::uint64_t j) { return j * max_board_side + i; }
    static bool on_board(const model::BoardPosition& cell) { return cell.i < max_board_side && cell.j < max_board_side; }

private:
    std::array<engine::Entity, max_board_side * max_board_side> tiles_{};  // placeholders where no tile is
};

// Each cell at most once: true the first time a cell is named. Cells off the board are never new.
class CellsSeen {
public:
    bool first_time(const model::BoardPosition& cell);

private:
    std::array<bool, max_board_side * max_board_side> seen_{};
};

unsigned current_utc_month();
const engine::Handle<engine::Scene>& obstacle_scene(const common::AssetsResource& assets, unsigned month);
engine::Color cell_color(std::uint8_t state);
// The quarter turn of draw 0..3: 90, 180, 270 or 0 degrees.
engine::Transform block_transform(std::uint64_t i, std::uint64_t j, int quarter_turn);

void color_cell(engine::Query<const CellColorState&, const engine::MeshMaterial3d<engine::StandardMaterial>&,
                              engine::Changed<CellColorState>>
                    tiles,
                engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);

// Obstacles an answer's state puts on a cell or takes away.
void handle_cell_become_forbidden(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const BoardPositionComponent&, const engine::Parent&, engine::With<CellColorState>,
                  engine::Without<ForbiddenCell>>
        tiles,
    engine::Res<common::AssetsResource> assets, engine::Res<BoardCalendarResource> calendar);
void handle_cell_become_empty(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<OccultingCell>,
                  engine::Without<CellColorState>>
        obstacles,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<ForbiddenCell>> tiles);

// The board: asked for on entering the match, built, hovered, coloured and changed by abilities.
void register_board(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
