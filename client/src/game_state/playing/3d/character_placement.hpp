#pragma once
// Summoning a squad hero: a picked card becomes a pending placement, which a
// press on a tile turns into the server's `SpawnCharacter`, and which the turn
// end, a new selection or the add-hero button cancel.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/picking/picking.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/board_event.hpp"
#include "game_state/playing/3d/character_state.hpp"
#include "game_state/playing/3d/components.hpp"
#include "model/hero.hpp"
#include "network/network.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::three_d {

// A hero card picked in the add-hero panel.
struct AddHeroEvent {
    model::Hero hero;
    std::uint64_t hero_id = 0;
    bool operator==(const AddHeroEvent&) const = default;
};

struct CharacterPlacement {
    std::uint64_t hero_id = 0;
};

// Placing a hero of the squad: the add-hero panel's choice, then the press.
void register_character_placement(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
