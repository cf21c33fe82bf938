#pragma once
// The server's ability answers that have a visible effect become spells: an
// ability action with its clock and one child entity per particle.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/common/players.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/spell_fx/hand_built.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "network/network.hpp"

#include <array>

namespace velmorin::game_state::playing::three_d {

// One mesh per particle shape, made on the first spell and shared by every particle.
struct SpellMeshesResource {
    std::array<engine::Handle<engine::Mesh>, spell_mesh_count> meshes;
};

engine::Mesh spell_mesh(SpellMesh shape);
engine::StandardMaterial spell_particle_material(const SpellParticleTemplate& particle);

// A recipe or a hand-built effect.
bool ability_has_spell(model::AbilityId ability);
// An opponent's trap is laid without any visible sign.
bool ability_lays_trap(model::AbilityId ability);
// Whether an answer to this ability shows a spell; otherwise it is a generic action.
bool ability_action_shows_spell(model::AbilityId ability, bool caster_is_enemy);

// Longer than the board's diagonal.
inline constexpr float max_spell_distance = 32.0f;

// The spell's clock from its recipe or its hand-built times; distance in cells.
AbilitySpellComponent spell_clock(model::AbilityId ability, glm::vec3 from, glm::vec3 to);

// The spell entity with one hidden particle child per template of its ability.
engine::Entity spawn_spell_entity(engine::Commands& commands, AbilityActionComponent action, AbilitySpellComponent spell,
                                  engine::Assets<engine::Mesh>& meshes,
                                  engine::Assets<engine::StandardMaterial>& materials, SpellMeshesResource& shapes);

void spawn_ability_spell(
    engine::Commands commands, engine::MessageReader<network::NetworkServerResponseEvent> responses,
    engine::Query<engine::Entity, const BoardPositionComponent&, const CharacterComponent&, const common::Enemy*>
        characters,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes, engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::ResMut<SpellMeshesResource> shapes,
    engine::Query<const BoardPositionComponent&, engine::With<CellComponent>> tiles);

// Spells spawned for the frame's new ability actions.
void register_spell_spawn(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
