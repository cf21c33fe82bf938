#pragma once

// Rows and cards name their squad or hero by its place in the list they were
// built from. Once that list loses or gains an entry, and until the rebuild
// replaces them, a place may name another entry or none: such rows are marked
// and a press on them is ignored.

#include "engine/ecs/ecs.hpp"

namespace velmorin::game_state::common {

struct StaleListRow {};

// Marks every row of `rows` (entity and item) whose item `names_an_entry`.
template <class Rows, class Pred>
void mark_rows_stale(engine::Commands& commands, Rows& rows, Pred names_an_entry) {
    for (auto [row, item] : rows)
        if (names_an_entry(item)) commands.entity(row).insert(StaleListRow{});
}

}  // namespace velmorin::game_state::common
