#pragma once
// A spell's clock and its particles: every frame each particle's pose is a pure
// function of its stage, its number, the spell's time and the two end points.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/remove_entity.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/spell_fx/recipes.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace velmorin::game_state::playing::three_d {

// All times in seconds of spell time.
struct AbilitySpellComponent {
    std::optional<AbilitySpellRecipe> recipe;  // none: a hand-built spell
    float elapsed = 0.0f;
    float travel_start = 0.0f;
    float impact = 0.0f;
    float end = 0.0f;
    glm::vec3 from{0.0f};  // the caster's cell (i, 0, j)
    glm::vec3 to{0.0f};    // the target cell (i, 0, j)
};

struct SpellParticle {
    engine::Entity spell = engine::Entity::placeholder();
    std::uint64_t index = 0;  // among all the spell's particles, in stage order
    engine::Color color = engine::Color::white();
};

struct SpellPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    float opacity = 1.0f;
};

// A number in [0, 1) standing in for a stored random value.
float spell_particle_hash(std::uint64_t a, std::uint64_t b);

float spell_ease(float x);

// The smallest rotation turning unit vector `from` onto unit vector `to`;
// a half turn about `flip_axis` when they are opposite.
glm::quat spell_rotation_arc(glm::vec3 from, glm::vec3 to, glm::vec3 flip_axis);

struct SpellWindow {
    float start = 0.0f;
    float end = 0.0f;
};
SpellWindow spell_stage_window(const AbilitySpellStage& stage, const AbilitySpellComponent& spell);

// Particle i of n of a stage; none when it is hidden at this time.
std::optional<SpellPose> spell_stage_pose(const AbilitySpellStage& stage, std::uint64_t i, std::uint64_t n,
                                          const AbilitySpellComponent& spell);

// A particle of a spell with a recipe, found by its number among all the spell's particles.
std::optional<SpellPose> spell_recipe_pose(const AbilitySpellRecipe& recipe, std::uint64_t index,
                                           const AbilitySpellComponent& spell);

// Advances the clock; impact applies the action, end marks the spell for removal.
void update_ability_spell(engine::Commands commands, engine::Res<engine::Time> time,
                          engine::Query<engine::Entity, const AbilityActionComponent&, engine::Mut<AbilityActionState>,
                                        engine::Mut<AbilitySpellComponent>, const common::RemovedEntity*>
                              spells);

void render_ability_spell_particles(
    engine::Query<const AbilityActionComponent&, const AbilitySpellComponent&> spells,
    engine::Query<const SpellParticle&, engine::Mut<engine::Transform>, engine::Mut<engine::Visibility>,
                  const engine::MeshMaterial3d<engine::StandardMaterial>*>
        particles,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);

// Spells played; the particles are posed in the frame their clock moved.
void register_spell_runtime(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
