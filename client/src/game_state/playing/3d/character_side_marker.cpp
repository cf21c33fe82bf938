/*
 * Gives each new character a flat coloured ring and keeps the ring's colour in step with who
 * commands the character. The ring is a child entity, so it follows the character's transform, and
 * its SideMarkerComponent points back to the owner. When the effects received by a character
 * change, the second system finds the ring through that link and recolours its material in place.
 */
#include "game_state/playing/3d/character_side_marker.hpp"

#include "game_state/playing/3d/character_current.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <numbers>

namespace velmorin::game_state::playing::three_d {

engine::Color side_marker_color(bool enemy, bool controlled) {
    // Control outranks the side: a controlled character gets the same purple whether it is an
    // enemy or not. The alpha of 0.7 shows only because the material is set to blend.
    if (controlled) return engine::Color::srgb(0.5f, 0.0f, 0.5f, 0.7f);
    return enemy ? engine::Color::srgb(1.0f, 0.0f, 0.0f, 0.7f) : engine::Color::srgb(0.0f, 0.0f, 1.0f, 0.7f);
}

namespace {

void spawn_character_side_marker(
    engine::Commands commands,
    engine::Query<engine::Entity, const common::Enemy*, engine::Added<CharacterComponent>> added,
    engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    for (auto [character, enemy] : added) {
        engine::StandardMaterial material;
        // A ring starts in its side's colour; control is taken into account once the received
        // effects change.
        material.base_color = side_marker_color(enemy != nullptr, false);
        material.alpha_mode = engine::AlphaMode::Blend;
        material.reflectance = 0.0f;
        const engine::Entity marker =
            commands
                .spawn(engine::Mesh3d{meshes->add(engine::torus_mesh(0.02f, 0.3f, 24, 32))},
                       engine::MeshMaterial3d<engine::StandardMaterial>{materials->add(std::move(material))},
                       engine::Transform{}, engine::NotShadowCaster{}, SideMarkerComponent{character})
                .id();
        commands.entity(character).add_child(marker);
    }
}

void change_character_side_marker(
    engine::Query<engine::Entity, const AbilityEffectReceived&, const common::Enemy*,
                  engine::Changed<AbilityEffectReceived>, engine::With<CharacterComponent>>
        changed,
    engine::Query<const SideMarkerComponent&, const engine::MeshMaterial3d<engine::StandardMaterial>&> markers,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    for (auto [character, received, enemy] : changed) {
        // The colour is worked out afresh from the present effects, so the end of control brings
        // back red or blue without the former colour being stored.
        const engine::Color color = side_marker_color(enemy != nullptr, has_control_target(received));
        for (auto [marker, material] : markers) {
            if (marker.character != character) continue;
            // Whatever material it carries now: the see-through copy keeps its blend.
            if (engine::StandardMaterial* shown = materials->get_mut(material.handle)) shown->base_color = color;
        }
    }
}

}  // namespace

void register_character_side_marker(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Bars, system<spawn_character_side_marker>(), system<change_character_side_marker>()));
}

}  // namespace velmorin::game_state::playing::three_d
