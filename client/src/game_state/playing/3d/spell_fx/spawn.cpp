/*
 * Turns the server's ability answers into spell entities with their particles. For an answer whose
 * ability has a spell, the system finds the caster, packs the announced changes into an action,
 * works out when the impact and the end fall, and spawns a parent entity holding action and clock
 * with one child per particle. The children start hidden, and the runtime systems pose them from
 * the clock. Meshes are shared between spells through a resource, while materials are made per
 * particle.
 */
#include "game_state/playing/3d/spell_fx/spawn.hpp"

#include "engine/log/log.hpp"
#include "engine/render/components.hpp"
#include "game_state/playing/3d/ability_action.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/abilities.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace velmorin::game_state::playing::three_d {

engine::Mesh spell_mesh(SpellMesh shape) {
    switch (shape) {
        case SpellMesh::Sphere: return engine::icosphere_mesh(0.5f, 3);
        case SpellMesh::Cone: return engine::cone_mesh(0.12f, 0.7f, 32);
        case SpellMesh::Cube: return engine::cuboid_mesh(0.5f, 0.5f, 0.5f);
        case SpellMesh::Torus: return engine::torus_mesh(0.02f, 0.48f, 24, 32);
        case SpellMesh::Disc: return engine::cylinder_mesh(0.5f, 0.03f, 32, 1);
        case SpellMesh::Cylinder: return engine::cylinder_mesh(0.35f, 1.0f, 32, 1);
    }
    return engine::cuboid_mesh(0.5f, 0.5f, 0.5f);
}

// Called once per particle, because the render system writes the particle's changing opacity into
// its material; a shared one would make all its users fade together. A blend value other than
// `spell_blend_alpha` falls back to additive.
engine::StandardMaterial spell_particle_material(const SpellParticleTemplate& particle) {
    engine::StandardMaterial material;
    material.base_color = particle.color;
    material.emissive = engine::to_linear(particle.color) * 2.0f;
    material.alpha_mode = particle.blend == spell_blend_alpha ? engine::AlphaMode::Blend : engine::AlphaMode::Add;
    material.unlit = true;
    material.double_sided = true;
    return material;
}

bool ability_has_spell(model::AbilityId ability) {
    return is_hand_built_spell(ability) || ability_spell_recipe(ability).has_value();
}

bool ability_lays_trap(model::AbilityId ability) {
    // An id outside the known range is turned away before the rules are asked, and counts as
    // laying no trap.
    if (static_cast<std::size_t>(ability) >= model::ability_id_count) return false;
    const std::vector<model::AbilityEffect> effects = rules::ability_effects(ability);
    return std::any_of(effects.begin(), effects.end(),
                       [](const model::AbilityEffect& effect) { return effect.is<model::AbilityEffect::Trap>(); });
}

bool ability_action_shows_spell(model::AbilityId ability, bool caster_is_enemy) {
    if (!ability_has_spell(ability)) return false;
    // An enemy's trap is the one case held back here, as its spell would show the player where the
    // trap lies. The player's own traps still play.
    return !(caster_is_enemy && ability_lays_trap(ability));
}

AbilitySpellComponent spell_clock(model::AbilityId ability, glm::vec3 from, glm::vec3 to) {
    AbilitySpellComponent spell;
    spell.from = from;
    spell.to = to;
    // A target far off the board must not hold its effects back for minutes.
    const float distance = std::min(glm::length(glm::vec2(from.x - to.x, from.z - to.z)), max_spell_distance);
    spell.recipe = ability_spell_recipe(ability);
    if (spell.recipe) {
        const AbilitySpellRecipe& recipe = *spell.recipe;
        spell.travel_start = recipe.delay;
        // At distance 6 and speed 12, with a delay of 0.2 s and a linger of 1 s, the impact falls
        // at 0.5 + 0.2 = 0.7 s and the end at 1.7 s. The floor of 0.15 s keeps a flight visible
        // when caster and target share a cell. A travelling recipe needs a speed above 0.
        spell.impact = (recipe.travels ? std::max(distance / recipe.speed, 0.15f) : 0.0f) + recipe.delay;
        spell.end = spell.impact + recipe.linger;
    } else if (const std::optional<HandBuiltSpell> built = hand_built_spell(ability, distance)) {
        spell.impact = built->impact;
        spell.end = built->end;
    }
    // With neither a recipe nor a hand-built spell, impact and end stay 0, so the first update
    // applies the action and ends the spell.
    return spell;
}

namespace {

// The position in this list becomes the particle's number, so stages must be laid out in the order
// `spell_recipe_pose` walks them: counts 3 and 5 give the first stage numbers 0 to 2 and the
// second 3 to 7. The hand-built spell is asked with distance 0 because its times are not used
// here.
std::vector<SpellParticleTemplate> particle_templates(model::AbilityId ability, const AbilitySpellComponent& spell) {
    std::vector<SpellParticleTemplate> templates;
    if (spell.recipe) {
        for (const AbilitySpellStage& stage : spell.recipe->stages)
            templates.insert(templates.end(), stage.count, SpellParticleTemplate{stage.color, stage.blend, stage.mesh});
    } else if (std::optional<HandBuiltSpell> built = hand_built_spell(ability, 0.0f)) {
        templates = std::move(built->particles);
    }
    return templates;
}

const engine::Handle<engine::Mesh>& shared_mesh(SpellMeshesResource& shapes, engine::Assets<engine::Mesh>& meshes,
                                               SpellMesh shape) {
    engine::Handle<engine::Mesh>& handle = shapes.meshes[static_cast<std::size_t>(shape)];
    // A shape's mesh is built the first time a particle needs it and reused from then on.
    if (!handle.is_valid()) handle = meshes.add(spell_mesh(shape));
    return handle;
}

}  // namespace

engine::Entity spawn_spell_entity(engine::Commands& commands, AbilityActionComponent action, AbilitySpellComponent spell,
                                  engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::StandardMaterial>& materials, SpellMeshesResource& shapes) {
    const auto ability = static_cast<model::AbilityId>(action.ability);
    // Must come before the spawn below, which moves `spell` and its recipe away.
    const std::vector<SpellParticleTemplate> templates = particle_templates(ability, spell);
    // The parent keeps an identity transform because the poses already contain the cell positions;
    // moving the parent as well would shift the particles twice.
    const engine::Entity spell_entity =
        commands.spawn(engine::Transform{}, engine::Visibility::Inherited, std::move(action), AbilityActionState::Pending,
                       std::move(spell))
            .id();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        const SpellParticleTemplate& particle = templates[index];
        commands
            .spawn(engine::Mesh3d{shared_mesh(shapes, meshes, particle.mesh)},
                   engine::MeshMaterial3d<engine::StandardMaterial>{materials.add(spell_particle_material(particle))},
                   engine::Transform::from_scale(glm::vec3(0.0f)), engine::Visibility::Hidden, engine::NotShadowCaster{},
                   SpellParticle{spell_entity, index, particle.color})
            .set_parent(spell_entity);
    }
    return spell_entity;
}

void spawn_ability_spell(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const BoardPositionComponent&, const CharacterComponent&, const common::Enemy*>
        characters,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes, engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::ResMut<SpellMeshesResource> shapes,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>> tiles) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        const auto* answer = event.response.get_if<model::NetworkServerResponse::Ability>();
        if (!answer || !ability_has_spell(answer->ability)) continue;

        // The cell is copied along with the entity and the side, so the values stay usable after
        // the loop over the characters. If no character has the caster's id, the answer is skipped
        // without a spell.
        std::optional<std::tuple<engine::Entity, BoardPositionComponent, bool>> caster;
        for (auto [entity, position, character, enemy] : characters) {
            if (character.id != answer->caster_id) continue;
            caster = {entity, position, enemy != nullptr};
            break;
        }
        if (!caster) continue;
        const auto& [caster_entity, caster_cell, caster_is_enemy] = *caster;
        // A second test is needed because whether a trap may be shown depends on the caster's
        // side, which is known only now.
        if (!ability_action_shows_spell(answer->ability, caster_is_enemy)) continue;

        const glm::vec3 from(static_cast<float>(caster_cell.i), 0.0f, static_cast<float>(caster_cell.j));
        const glm::vec3 to(static_cast<float>(answer->target.i), 0.0f, static_cast<float>(answer->target.j));
        AbilityActionComponent action{.character_changes = answer->character_changes,
                                      .cell_changes = answer->cell_changes,
                                      .caster = caster_entity,
                                      .caster_position = model::BoardPosition{caster_cell.i, caster_cell.j},
                                      .target_position = answer->target,
                                      .timer_ms = 0,
                                      .ability = static_cast<std::uint8_t>(answer->ability)};
        drop_action_changes_off_the_board(action, tiles);
        AbilitySpellComponent clock = spell_clock(answer->ability, from, to);
        engine::log::info(log_target, "Spell {} cast from ({}, {}) to ({}, {}): impact at {:.2f} s, end at {:.2f} s",
                          model::name(answer->ability), caster_cell.i, caster_cell.j, answer->target.i,
                          answer->target.j, clock.impact, clock.end);
        // Moves come last, since the log line above still reads the clock.
        spawn_spell_entity(commands, std::move(action), std::move(clock), *meshes, *materials, *shapes);
    }
}

void register_spell_spawn(engine::App& app) {
    app.init_resource<SpellMeshesResource>();
    // The resource is set up first because the system takes it as a parameter. Running after the
    // generic ability handler gives the two a fixed order within the phase.
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, engine::system<spawn_ability_spell>().after<handle_generic_ability_actions>()));
}

}  // namespace velmorin::game_state::playing::three_d
