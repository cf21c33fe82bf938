#pragma once
// The turn number at the top centre, on the gold forecast's button.
#include "engine/ecs/ecs.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/ui/plugin.hpp"
#include "network/network.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::ui {

struct UiTurnCounter {
    std::uint32_t turn = 1;
};

void build_ui_turn_counter(engine::Commands commands, engine::Res<common::AssetsResource> assets,
                           engine::Query<engine::Entity, engine::Added<HeaderMiddle>> areas,
                           engine::Query<const common::PlayerComponent&, const common::Enemy*> players);

void update_ui_turn_counter(engine::MessageReader<network::NetworkServerResponseEvent> responses,
                            engine::Query<engine::Mut<engine::Text>, engine::Mut<UiTurnCounter>> counters);

}  // namespace velmorin::game_state::playing::ui
