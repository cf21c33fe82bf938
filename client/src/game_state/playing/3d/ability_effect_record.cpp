/*
 * Shows, on the board's tiles, the cells recorded for characters that are not enemies. The system
 * runs in the Abilities phase after `update_ability_spell`, compares the characters' effect lists
 * with the markers already placed, and ties the two together by character id. Each square is a
 * child of its tile, so it takes the tile's placement and orientation.
 */
#include "game_state/playing/3d/ability_effect_record.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

// Empty when no effect in the list is a recorded position; with several, list order decides.
std::optional<model::BoardPosition> recorded_cell(const AbilityEffectReceived& effects) {
    for (const model::AbilityEffect& effect : effects.effects) {
        if (const auto* recorded = effect.get_if<model::AbilityEffect::RecordedPosition>()) return recorded->position;
    }
    return std::nullopt;
}

namespace {

void manage_recorded_position_marker(
    engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const CharacterComponent&, engine::Ref<AbilityEffectReceived>, engine::Without<common::Enemy>> own,
    engine::Query<engine::Entity, const RecordedPositionMarker&> markers,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellComponent>> tiles) {
    // Markers whose character is gone or now an enemy are dropped here, because the loop over
    // changed lists below starts from the characters and would never reach them.
    for (auto [entity, marker] : markers) {
        bool owned = false;
        for (auto [character, effects] : own) owned = owned || character.id == marker.character_id;
        if (!owned) commands.entity(entity).despawn();
    }
    for (auto [character, effects] : own) {
        if (!effects.is_changed()) continue;
        // The old square goes before the new cell is looked up, so a list that lost its recorded
        // position also loses its mark.
        for (auto [entity, marker] : markers) {
            if (marker.character_id == character.id) commands.entity(entity).despawn();
        }
        const std::optional<model::BoardPosition> cell = recorded_cell(*effects);
        if (!cell) continue;
        for (auto [tile, position] : tiles) {
            if (!position.is(*cell)) continue;
            engine::StandardMaterial material;
            material.base_color = engine::Color::srgb(1.0f, 0.55f, 0.0f, 0.7f);
            material.alpha_mode = engine::AlphaMode::Blend;
            // Half sizes of 0.5 cover the one-unit tile. The tile is turned flat with its local z
            // pointing up, so -0.0001 puts the square just under the tile's surface and keeps the
            // two out of one plane.
            const engine::Entity square =
                commands
                    .spawn(engine::Mesh3d{meshes->add(engine::rectangle_mesh(0.5f, 0.5f))},
                           engine::MeshMaterial3d{materials->add(material)},
                           engine::Transform::from_xyz(0.0f, 0.0f, -0.0001f), engine::Visibility::Inherited,
                           engine::NotShadowCaster{}, RecordedPositionMarker{character.id})
                    .id();
            commands.entity(tile).add_child(square);
            break;
        }
    }
}

}  // namespace

void register_ability_effect_record(engine::App& app) {
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, engine::system<manage_recorded_position_marker>()).after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
