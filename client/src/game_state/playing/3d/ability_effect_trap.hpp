#pragma once
// Traps the local player lays, shown as models on their cells; a character
// put on any cell of a trap's group takes the whole group away.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"
#include "model/board_position.hpp"
#include "network/network.hpp"

#include <cstdint>
#include <vector>

namespace velmorin::game_state::playing::three_d {

struct TrapComponent {
    model::BoardPosition position;
    std::uint64_t group = 0;  // the number of the action that laid it
};

const engine::Handle<engine::Scene>& trap_scene(const common::AssetsResource& assets,
                                                const model::AbilityEffectTrap& trap);

// The cells a server message puts a character on, in order.
std::vector<model::BoardPosition> cells_stepped_on(const model::NetworkServerResponse& response);

// Traps on cells.
void register_ability_effect_trap(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
