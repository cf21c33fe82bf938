#pragma once
// The cell recorded for one of the local player's characters, marked by a flat
// half-transparent orange square; the opponent's recorded cells stay unseen.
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

void manage_recorded_position_marker(
    engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const CharacterComponent&, engine::Ref<AbilityEffectReceived>, engine::Without<common::Enemy>> own,
    engine::Query<engine::Entity, const RecordedPositionMarker&> markers,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellComponent>> tiles);

}  // namespace velmorin::game_state::playing::three_d
