/*
 * Decides where a new hero may stand and colours those tiles while a placement is pending. The
 * rule itself is a pure function of the cell, the two sides' positions and the player's order. The
 * system collects these from the board for the player whose turn it is, enemy or not, and asks the
 * rule for each tile. Once the placement is marked removed, the tiles lose their colours.
 */
#include "game_state/playing/3d/board_character_placement.hpp"

#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/targeting.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

constexpr std::array<model::BoardPosition, 5> second_corner{{{0, 15}, {0, 14}, {0, 13}, {1, 15}, {2, 15}}};
constexpr std::array<model::BoardPosition, 5> first_corner{{{15, 0}, {15, 1}, {15, 2}, {14, 0}, {13, 0}}};

}  // namespace

// With allies on the board, one ally at distance 1 that has no opponent within distance 1 is
// enough. With an ally on (4,4) and an opponent on (4,6), the cell (4,5) is allowed: the opponent
// is 2 away from the ally, and its distance to the cell itself is not tested.
bool is_placement_allowed(model::BoardPosition cell, std::span<const model::BoardPosition> own,
                          std::span<const model::BoardPosition> opposing, std::uint64_t order) {
    auto taken = [&](std::span<const model::BoardPosition> cells) {
        return std::find(cells.begin(), cells.end(), cell) != cells.end();
    };
    if (taken(own) || taken(opposing)) return false;
    if (own.empty()) {
        const auto& corner = order == 1 ? second_corner : first_corner;
        return std::find(corner.begin(), corner.end(), cell) != corner.end();
    }
    return std::any_of(own.begin(), own.end(), [&](const model::BoardPosition& ally) {
        if (rules::distance(ally, cell) != 1) return false;
        return std::none_of(opposing.begin(), opposing.end(),
                            [&](const model::BoardPosition& enemy) { return rules::distance(ally, enemy) <= 1; });
    });
}

namespace {

void show_character_placement(
    engine::Query<const CharacterPlacement&, engine::Without<common::RemovedEntity>> pending,
    engine::Query<engine::Entity, engine::With<CharacterPlacement>, engine::Added<common::RemovedEntity>> ended,
    engine::Query<engine::Mut<CellColorState>, const CellEventState&, const BoardPositionComponent&,
                  const ForbiddenCell*>
        tiles,
    engine::Query<const BoardPositionComponent&, const common::Enemy*, engine::With<CharacterComponent>> characters,
    engine::Query<const common::PlayerComponent&, const common::Enemy*, engine::With<CurrentPlayingPlayer>> playing) {
    // `pending` leaves out placements marked removed, so the run that sees the mark arrive finds
    // `pending` empty and `ended` filled. That is when the tiles are cleared; later runs return
    // without touching them.
    if (pending.is_empty()) {
        if (ended.is_empty()) return;
        for (auto [color, event, cell, forbidden] : tiles) color->value = no_color;
        return;
    }
    const common::PlayerComponent* player = nullptr;
    bool enemy_turn = false;
    for (auto [current, enemy] : playing) {
        player = &current;
        enemy_turn = enemy != nullptr;
    }
    if (!player) return;

    std::vector<model::BoardPosition> own;
    std::vector<model::BoardPosition> opposing;
    // Sides are relative to the player in turn: during an enemy's turn, characters tagged `Enemy`
    // are the own side.
    for (auto [cell, enemy] : characters) {
        ((enemy != nullptr) == enemy_turn ? own : opposing).push_back({cell.i, cell.j});
    }
    for (auto [color, event, cell, forbidden] : tiles) {
        if (forbidden || !is_placement_allowed({cell.i, cell.j}, own, opposing, player->player.order)) continue;
        const std::uint8_t wanted = event.hovered() ? hovered_placement_color : placement_color;
        if (color.read().value != wanted) color->value = wanted;
    }
}

}  // namespace

void register_board_character_placement(engine::App& app) {
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Selection, engine::system<show_character_placement>()));
}

}  // namespace velmorin::game_state::playing::three_d
