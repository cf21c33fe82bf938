#pragma once
// The twenty-one spells written by hand: their particles, their times and the
// motion of each particle by its number.
#include "game_state/playing/3d/spell_fx/recipes.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"

#include <optional>
#include <vector>

namespace velmorin::game_state::playing::three_d {

struct SpellParticleTemplate {
    engine::Color color = engine::Color::white();
    std::uint8_t blend = spell_blend_add;
    SpellMesh mesh = SpellMesh::Sphere;
};

struct HandBuiltSpell {
    float impact = 0.0f;
    float end = 0.0f;
    std::vector<SpellParticleTemplate> particles;  // in index order
};

// None for an ability that is not hand-built; `distance` in cells.
std::optional<HandBuiltSpell> hand_built_spell(model::AbilityId ability, float distance);

// None: the particle is hidden at this time (or the ability is not hand-built).
std::optional<SpellPose> hand_built_spell_pose(model::AbilityId ability, std::uint64_t index,
                                               const AbilitySpellComponent& spell);

}  // namespace velmorin::game_state::playing::three_d
