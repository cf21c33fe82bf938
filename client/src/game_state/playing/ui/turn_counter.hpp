#pragma once
// The turn number at the top centre, on the gold forecast's button.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "network/network.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::ui::turn_counter {

struct UiTurnCounter {
    std::uint32_t turn = 1;
};

// The turn counter.
void register_turn_counter(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::turn_counter
