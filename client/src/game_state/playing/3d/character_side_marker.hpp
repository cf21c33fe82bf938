#pragma once
// A thin ring at each character's feet: blue for the local player's, red for
// the opponent's, purple while under control.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

namespace velmorin::game_state::playing::three_d {

struct SideMarkerComponent {
    engine::Entity character = engine::Entity::placeholder();
};

engine::Color side_marker_color(bool enemy, bool controlled);

void spawn_character_side_marker(
    engine::Commands commands,
    engine::Query<engine::Entity, const common::Enemy*, engine::Added<CharacterComponent>> added,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);

void change_character_side_marker(
    engine::Query<engine::Entity, const AbilityEffectReceived&, const common::Enemy*,
                  engine::Changed<AbilityEffectReceived>, engine::With<CharacterComponent>>
        changed,
    engine::Query<const SideMarkerComponent&, const engine::MeshMaterial3d<engine::StandardMaterial>&> markers,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);

}  // namespace velmorin::game_state::playing::three_d
