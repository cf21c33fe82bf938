#pragma once
// Concealed characters: an enemy under invisibility or fog leaves the view with
// its health bar; an own one stays, see-through.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/character_health_bar.hpp"
#include "game_state/playing/3d/components.hpp"

#include <span>

namespace velmorin::game_state::playing::three_d {

struct HiddenByInvisibility {};

// The material a concealed own mesh had before its see-through copy.
struct OriginalInvisibilityMaterial {
    engine::Handle<engine::StandardMaterial> handle;
};

using FogCells = engine::Query<const BoardPositionComponent&, engine::With<FogComponent>>;

bool is_character_hidden(std::span<const model::AbilityEffect> effects, const BoardPositionComponent& cell,
                         const FogCells& fog);

// The whole material, blended, with alpha 0.3.
engine::StandardMaterial translucent_copy(const engine::StandardMaterial& material);

void hide_invisible_enemy_characters(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterComponent&, const AbilityEffectReceived&, const BoardPositionComponent&,
                  engine::Mut<engine::Visibility>, const HiddenByInvisibility*, engine::With<common::Enemy>>
        enemies,
    FogCells fog,
    engine::Query<const CharacterHealthBar&, engine::Mut<engine::Visibility>, engine::Without<CharacterComponent>> bars);

// Invisible enemies hidden once their clips have been chosen.
void register_character_invisibility(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
