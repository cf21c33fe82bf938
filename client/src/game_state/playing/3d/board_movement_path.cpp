/*
 * Previews the walk to the hovered cell by colouring the tiles it crosses. When the pointer enters
 * a cell, the movement budget is worked out first, then a map of walkable cells, and a
 * breadth-first search joins the two ends. Two further systems take the path colour away, when the
 * character is no longer ready, the pointer leaves the board or the current character changes. The
 * search and the tackle formula depend on no game entities.
 */
#include "game_state/playing/3d/board_movement_path.hpp"

#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/characteristics.hpp"

#include <deque>

namespace velmorin::game_state::playing::three_d {

namespace {

model::BoardPosition cell_of(const BoardPositionComponent& position) { return {position.i, position.j}; }

// The larger coordinate comes first in each subtraction because the values are unsigned and would
// wrap. Diagonal neighbours do not count: (3,4) and (4,5) differ by 1 on both axes.
bool adjacent(const BoardPositionComponent& a, const BoardPositionComponent& b) {
    const std::uint64_t di = a.i > b.i ? a.i - b.i : b.i - a.i;
    const std::uint64_t dj = a.j > b.j ? a.j - b.j : b.j - a.j;
    return (di == 1 && dj == 0) || (di == 0 && dj == 1);
}

// Cell (3,2) gives 2 * 16 + 3 = 35, and `chain_to` undoes it with 35 % 16 = 3 and 35 / 16 = 2. The
// cell must be on the board.
std::size_t index_of(model::BoardPosition cell) { return cell.j * path_board_side + cell.i; }

}  // namespace

// The subtraction is done in 64 bits so that extreme values cannot overflow. Blocking 47 against
// dodge 20 gives 27 / 10 = 2, the remainder being dropped; a dodge above the blocking gives 0,
// never a bonus.
std::int32_t tackle_of(std::int32_t enemy_blocking, std::int32_t mover_dodge) {
    const std::int64_t q = (static_cast<std::int64_t>(enemy_blocking) - mover_dodge) / 10;
    return q > 0 ? static_cast<std::int32_t>(q) : 0;
}

std::optional<std::vector<model::BoardPosition>> find_movement_path(model::BoardPosition from, model::BoardPosition to,
                                                                    std::int32_t budget, const WalkableCells& walkable) {
    if (from.i >= path_board_side || from.j >= path_board_side) return std::nullopt;
    // One past the last valid index, so it cannot be mistaken for a real discoverer.
    constexpr std::size_t unseen = path_board_side * path_board_side;
    std::array<std::size_t, path_board_side * path_board_side> discoverer;
    discoverer.fill(unseen);
    // The start is its own discoverer, which is how `chain_to` knows where to stop. It is seeded
    // without asking `walkable`, so a mover may start from a cell marked as blocked.
    discoverer[index_of(from)] = index_of(from);
    std::deque<std::pair<model::BoardPosition, std::int32_t>> queue{{from, 0}};

    // Walks the discoverers back from the last cell to the start, then reverses the result so that
    // it runs from start to `to`.
    auto chain_to = [&](model::BoardPosition last) {
        std::vector<model::BoardPosition> path{to};
        std::size_t at = index_of(last);
        while (true) {
            path.push_back({at % path_board_side, at / path_board_side});
            if (discoverer[at] == at) break;
            at = discoverer[at];
        }
        return std::vector<model::BoardPosition>(path.rbegin(), path.rend());
    };

    while (!queue.empty()) {
        const auto [cell, depth] = queue.front();
        queue.pop_front();
        // A cell at depth `budget` is not expanded. With a budget of 3, cells at depth 2 are the
        // last to look at their neighbours, so no path exceeds 3 steps.
        if (depth >= budget) continue;
        std::array<std::optional<model::BoardPosition>, 4> neighbours{};
        if (cell.i + 1 < path_board_side) neighbours[0] = model::BoardPosition{cell.i + 1, cell.j};
        if (cell.j + 1 < path_board_side) neighbours[1] = model::BoardPosition{cell.i, cell.j + 1};
        if (cell.i >= 1) neighbours[2] = model::BoardPosition{cell.i - 1, cell.j};
        if (cell.j >= 1) neighbours[3] = model::BoardPosition{cell.i, cell.j - 1};
        for (const auto& neighbour : neighbours) {
            if (!neighbour || !walkable.at(*neighbour)) continue;
            // Cells leave the queue in order of depth, so the first arrival is a shortest path.
            // The target has to be walkable itself, as the check above comes first.
            if (*neighbour == to) return chain_to(cell);
            const std::size_t index = index_of(*neighbour);
            // The first discoverer is kept; replacing it could lengthen the chain or close it into
            // a loop.
            if (discoverer[index] != unseen) continue;
            discoverer[index] = index_of(cell);
            queue.emplace_back(*neighbour, depth + 1);
        }
    }
    return std::nullopt;
}

bool has_etheration(std::span<const model::AbilityEffect> effects) {
    for (const model::AbilityEffect& effect : effects)
        if (effect.is<model::AbilityEffect::Etheration>()) return true;
    return false;
}

namespace {

void show_movement_path(
    engine::Query<const CharacterState&, const BoardPositionComponent&, const CharacterComponent&,
                  const CharacterActionDone&, const AbilityEffectReceived&, engine::With<CurrentCharacter>>
        mover,
    engine::Query<const BoardPositionComponent&, const CellEventState&, engine::Changed<CellEventState>> entered,
    engine::Query<const BoardPositionComponent&, engine::Mut<CellColorState>, const ForbiddenCell*> tiles,
    engine::Query<const BoardPositionComponent&, const AbilityEffectReceived&, const CharacterComponent&,
                  const common::Enemy*>
        characters,
    engine::Query<engine::Entity, engine::With<CurrentPlayingPlayer>, engine::Without<common::Enemy>> local_turn) {
    // The search runs only on the frame the pointer enters a cell.
    std::optional<BoardPositionComponent> target;
    for (auto [cell, event] : entered) {
        if (event.hovered()) target = cell;
    }
    if (!target) return;

    struct Mover {
        const BoardPositionComponent* cell;
        const CharacterComponent* character;
        const CharacterActionDone* done;
        const AbilityEffectReceived* received;
    };
    std::optional<Mover> walker;
    CharacterState state;
    for (auto [character_state, cell, character, done, received] : mover) {
        walker = Mover{&cell, &character, &done, &received};
        state = character_state;
    }
    if (!walker || !state.is(CharacterStateKind::Ready) || local_turn.is_empty()) return;

    const std::int32_t dodge = rules::current_characteristics(walker->character->hero, {}, walker->received->effects).dodge;
    std::int32_t tackle = 0;
    // Each enemy's tackle is rounded down before it is added: two enemies with 5 blocking above
    // the dodge cost 0 together, not 1.
    for (auto [cell, received, character, enemy] : characters) {
        if (!enemy || !adjacent(cell, *walker->cell)) continue;
        tackle += tackle_of(rules::current_characteristics(character.hero, {}, received.effects).blocking, dodge);
    }
    // Unlike dodge and blocking, the movement points take into account what the character has
    // already spent. With 5 points left and a tackle of 2, the budget is 3.
    const std::int32_t pm =
        rules::current_characteristics(walker->character->hero, walker->done->spent, walker->received->effects).pm;
    const std::int32_t budget = pm - tackle;
    if (budget <= 0) return;

    for (auto [cell, received, character, enemy] : characters) {
        if (cell == *target) return;
    }

    WalkableCells walkable;
    // A mover with etheration passes through obstacles and characters but may not end on an
    // obstacle.
    if (has_etheration(walker->received->effects)) {
        for (auto [cell, color, forbidden] : tiles) {
            if (cell == *target && forbidden) return;
            walkable.set(cell_of(cell), true);
        }
    } else {
        // Tiles are set first and characters second, since the later write wins on a shared cell.
        // Characters with etheration do not block. The mover's own cell may become blocked here,
        // which the search tolerates for its start.
        for (auto [cell, color, forbidden] : tiles) walkable.set(cell_of(cell), !forbidden);
        for (auto [cell, received, character, enemy] : characters) {
            if (!has_etheration(received.effects)) walkable.set(cell_of(cell), false);
        }
    }
    const auto path = find_movement_path(cell_of(*walker->cell), cell_of(*target), budget, walkable);
    if (!path) return;

    WalkableCells on_path;
    for (const model::BoardPosition& cell : *path) on_path.set(cell, true);
    // The mover's own cell is part of the path but is not coloured.
    on_path.set(cell_of(*walker->cell), false);
    // Tiles off the new path are reset too, which wipes the previous preview.
    for (auto [cell, color, forbidden] : tiles) {
        const std::uint8_t wanted = on_path.at(cell_of(cell)) ? path_color : no_color;
        if (color.read().value != wanted) color->value = wanted;
    }
}

// The path stays only while the current character is ready and some tile is hovered. Hover has to
// be known for all tiles before any is cleared, hence the two loops.
void clear_movement_path(engine::Query<const CharacterState&, engine::With<CurrentCharacter>> current,
                         engine::Query<const CellEventState&, engine::Mut<CellColorState>> tiles) {
    bool ready = false;
    for (auto [state] : current) ready = ready || state.is(CharacterStateKind::Ready);
    bool hovered = false;
    for (auto [event, color] : tiles) hovered = hovered || event.hovered();
    if (ready && hovered) return;
    for (auto [event, color] : tiles) {
        if (color.read().value == path_color) color->value = no_color;
    }
}

// Covers a switch to another character that is also ready while the pointer stays on a tile, a
// case `clear_movement_path` leaves alone.
void clear_movement_path_on_current_character_changed(
    engine::Query<engine::Entity, engine::Changed<CurrentCharacter>> selected,
    engine::Query<engine::Mut<CellColorState>> tiles) {
    if (selected.is_empty()) return;
    for (auto [color] : tiles) {
        if (color.read().value == path_color) color->value = no_color;
    }
}

}  // namespace

void register_board_movement_path(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Moves, system<show_movement_path>(), system<clear_movement_path>(),
                                                  system<clear_movement_path_on_current_character_changed>()));
}

}  // namespace velmorin::game_state::playing::three_d
