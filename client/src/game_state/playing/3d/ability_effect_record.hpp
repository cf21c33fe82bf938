#pragma once
// The cell recorded for one of the local player's characters, marked by a flat
// half-transparent orange square; the opponent's recorded cells stay unseen.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <optional>
#include <string>

namespace velmorin::game_state::playing::three_d {

struct RecordedPositionMarker {
    std::string character_id;
};

// The first recorded cell of the list.
std::optional<model::BoardPosition> recorded_cell(const AbilityEffectReceived& effects);

// Recorded positions.
void register_ability_effect_record(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
