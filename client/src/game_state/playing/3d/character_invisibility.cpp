/*
 * Settles for each character whether it is concealed, by an invisibility effect or by fog on its
 * cell. An enemy is then taken out of view with its health bar, while an own character stays and
 * has its meshes switched to translucent materials. Both systems leave a marker component behind,
 * which tells a later run what there is to undo.
 */
#include "game_state/playing/3d/character_invisibility.hpp"

#include "engine/ecs/hierarchy_walk.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

bool is_character_hidden(std::span<const model::AbilityEffect> effects, const BoardPositionComponent& cell,
                         const FogCells& fog) {
    for (const model::AbilityEffect& effect : effects)
        if (effect.is<model::AbilityEffect::Invisibility>()) return true;
    for (auto [fog_cell] : fog)
        if (fog_cell == cell) return true;
    return false;
}

// Works on a copy, since other meshes may use the same material. The alpha counts only with
// blending; an opaque material would ignore it.
engine::StandardMaterial translucent_copy(const engine::StandardMaterial& material) {
    engine::StandardMaterial copy = material;
    copy.alpha_mode = engine::AlphaMode::Blend;
    copy.base_color.a = 0.3f;
    return copy;
}

void hide_invisible_enemy_characters(
    engine::Commands commands,
    engine::Query<engine::Entity, const CharacterComponent&, const AbilityEffectReceived&, const BoardPositionComponent&,
                  engine::Mut<engine::Visibility>, const HiddenByInvisibility*, engine::With<common::Enemy>>
        enemies,
    FogCells fog,
    engine::Query<const CharacterHealthBar&, engine::Mut<engine::Visibility>, engine::Without<CharacterComponent>> bars) {
    for (auto [entity, character, received, cell, visibility, marked] : enemies) {
        const bool hidden = is_character_hidden(received.effects, cell, fog);
        if (hidden) {
            visibility.set_if_neq(engine::Visibility::Hidden);
            // Only a marked enemy is shown again, so a visibility set elsewhere on an unmarked one
            // is left alone.
            if (!marked) commands.entity(entity).insert(HiddenByInvisibility{});
        } else if (marked) {
            *visibility = engine::Visibility::Visible;
            commands.entity(entity).remove<HiddenByInvisibility>();
        }
        // The bar is set on each run and not just when the state turns, so a bar spawned while its
        // character is concealed gets hidden too.
        const engine::Visibility bar_visibility = hidden ? engine::Visibility::Hidden : engine::Visibility::Inherited;
        for (auto [bar, bar_visible] : bars) {
            if (bar.character_id == character.id) bar_visible.set_if_neq(bar_visibility);
        }
    }
}

namespace {

void update_character_invisibility(
    engine::Commands commands,
    engine::Query<engine::Entity, const AbilityEffectReceived&, const BoardPositionComponent&,
                  engine::With<CharacterComponent>, engine::Without<common::Enemy>>
        own,
    engine::Query<const engine::Children&> children, FogCells fog,
    engine::Query<const engine::MeshMaterial3d<engine::StandardMaterial>&, const OriginalInvisibilityMaterial*,
                  engine::Without<CharacterComponent>>
        meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    for (auto [character, received, cell] : own) {
        const bool hidden = is_character_hidden(received.effects, cell, fog);
        // The markers sit on the meshes below the character, not on the character itself. A mesh
        // attached while the character is concealed is thus still switched on a later run.
        for (engine::Entity below : engine::descendants(children, character)) {
            auto mesh = meshes.get(below);
            if (!mesh) continue;
            auto [material, original] = *mesh;
            if (hidden && !original) {
                const engine::StandardMaterial* current = materials.read().get(material.handle);
                // Without a material to copy no marker is set, so the mesh is tried again on the
                // next run.
                if (!current) continue;
                engine::Handle<engine::StandardMaterial> copy = materials->add(translucent_copy(*current));
                // Marker and new material go in together; a swap without the marker would make the
                // next run copy the copy.
                commands.entity(below).insert(OriginalInvisibilityMaterial{material.handle},
                                              engine::MeshMaterial3d<engine::StandardMaterial>{copy});
            } else if (!hidden && original) {
                commands.entity(below)
                    .insert(engine::MeshMaterial3d<engine::StandardMaterial>{original->handle})
                    .remove<OriginalInvisibilityMaterial>();
            }
        }
    }
}

}  // namespace

void register_character_invisibility(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Selection, system<hide_invisible_enemy_characters>(),
                                  system<update_character_invisibility>()));
}

}  // namespace velmorin::game_state::playing::three_d
