#pragma once

// The two players of a match, as entities: made when the server pairs them,
// read by the battle.

#include "model/response.hpp"

#include <cstdint>

namespace velmorin::game_state::common {

struct PlayerComponent {
    model::Player player;
};

struct Gold {
    std::uint32_t amount = 0;
};

// On the opponent's player entity; the one without it is the local player.
struct Enemy {};

}  // namespace velmorin::game_state::common
