/*
 * Shows possession on the board: a possessor disappears together with its health bar, and its host
 * carries a violet sphere overhead. The pairs are rebuilt from the characters' effect lists on
 * every run, then compared with the markers and spheres already there. What a pair calls for is
 * added and what no pair supports is undone, so the end of a possession needs no event of its own.
 */
#include "game_state/playing/3d/ability_effect_possession.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <algorithm>

namespace velmorin::game_state::playing::three_d {

namespace {

engine::StandardMaterial indicator_material() {
    engine::StandardMaterial material;
    material.base_color = engine::Color::srgb(0.6f, 0.2f, 0.9f, 0.7f);
    material.emissive = {0.6f, 0.1f, 1.0f, 1.0f};
    material.alpha_mode = engine::AlphaMode::Blend;
    return material;
}

}  // namespace

// The character carrying the effect is the host, and the id inside the effect is the possessor.
// Appends, so one list can gather the pairs of all characters.
void collect_possession_pairs(const std::string& host, const AbilityEffectReceived& effects,
                              std::vector<PossessionPair>& out) {
    for (const model::AbilityEffect& effect : effects.effects) {
        if (const auto* possessed = effect.get_if<model::AbilityEffect::PossessedBy>())
            out.push_back(PossessionPair{host, possessed->id});
    }
}

namespace {

void manage_possession(
    engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<engine::Entity, const CharacterComponent&, const AbilityEffectReceived&, engine::Mut<engine::Visibility>,
                  const HiddenByPossession*>
        characters,
    engine::Query<engine::Entity, const PossessionIndicator&> indicators,
    engine::Query<const CharacterHealthBar&, engine::Mut<engine::Visibility>, engine::Without<CharacterComponent>> bars) {
    // All pairs must be known before anyone is hidden, because a possessor may come before its
    // host in the query.
    std::vector<PossessionPair> pairs;
    for (auto [entity, character, effects, visibility, hidden] : characters)
        collect_possession_pairs(character.id, effects, pairs);
    auto names = [&](auto member, const std::string& id) {
        return std::any_of(pairs.begin(), pairs.end(), [&](const PossessionPair& pair) { return pair.*member == id; });
    };

    for (auto [entity, character, effects, visibility, hidden] : characters) {
        if (names(&PossessionPair::possessor, character.id)) {
            // Repeated on every run, so a possessor made visible elsewhere is hidden again;
            // set_if_neq avoids marking a change when nothing differs.
            visibility.set_if_neq(engine::Visibility::Hidden);
            if (!hidden) commands.entity(entity).insert(HiddenByPossession{});
            for (auto [bar, bar_visibility] : bars)
                if (bar.character_id == character.id) bar_visibility.set_if_neq(engine::Visibility::Hidden);
        } else if (hidden) {
            *visibility = engine::Visibility::Inherited;
            // The marker limits the restoring to characters hidden here, and taking it off makes
            // it happen once, leaving visibility to other systems afterwards.
            commands.entity(entity).remove<HiddenByPossession>();
            for (auto [bar, bar_visibility] : bars)
                if (bar.character_id == character.id) *bar_visibility = engine::Visibility::Inherited;
        }
        // Separate from the branches above, since a possessor can itself be a host.
        if (!names(&PossessionPair::host, character.id)) continue;
        bool shown = false;
        // Looks for an existing sphere by character id, so a lasting possession does not add
        // another on each run.
        for (auto [indicator_entity, indicator] : indicators) shown = shown || indicator.id == character.id;
        if (shown) continue;
        commands.entity(entity).with_children([&](engine::ChildSpawner& children) {
            children.spawn(engine::Mesh3d{meshes->add(engine::icosphere_mesh(0.12f, 5))},
                           engine::MeshMaterial3d{materials->add(indicator_material())},
                           engine::Transform::from_xyz(0.0f, 1.6f, 0.0f), engine::Visibility::Inherited,
                           engine::NotShadowCaster{}, PossessionIndicator{character.id});
        });
    }

    // Also covers a host no longer among the characters, as its id then appears in no pair.
    for (auto [entity, indicator] : indicators) {
        if (!names(&PossessionPair::host, indicator.id)) commands.entity(entity).despawn();
    }
}

}  // namespace

void register_ability_effect_possession(engine::App& app) {
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, engine::system<manage_possession>())
                        .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
