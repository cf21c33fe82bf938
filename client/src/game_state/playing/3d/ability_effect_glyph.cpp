/*
 * Lays a translucent square on the tile for each glyph a landed ability adds, then removes it when
 * its effect list runs empty. The square is a child of the tile and carries its own one-effect
 * list, which decides how long it stays. Mesh and materials are made on first need and kept in
 * GlyphAssetsResource, so later glyphs reuse the same handles.
 */
#include "game_state/playing/3d/ability_effect_glyph.hpp"

#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

engine::Color glyph_color(const model::GlyphEffect& glyph) {
    using G = model::GlyphEffect;
    if (glyph.is<G::Damage>()) return engine::Color::srgb(1.0f, 0.0f, 0.0f, 0.2f);
    if (glyph.is<G::Reach>()) return engine::Color::srgb(0.25f, 0.25f, 0.6f, 0.2f);
    if (glyph.is<G::PA>()) return engine::Color::srgb(0.0f, 0.0f, 1.0f, 0.2f);
    if (glyph.is<G::PM>()) return engine::Color::srgb(0.0f, 1.0f, 0.0f, 0.2f);
    // An effect kind not tested above takes this pink, so a new kind still gets a visible square.
    return engine::Color::srgb(1.0f, 0.08f, 0.58f, 0.2f);
}

void handle_ability_effect_glyph(engine::Commands commands, LandedAbilityActions landed, CellTiles tiles,
                                 engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                                 engine::ResMut<GlyphAssetsResource> shared) {
    for_each_cell_effect<model::AbilityEffect::Glyph>(
        landed, tiles, "glyph",
        [&](engine::Entity tile, const model::BoardPosition& cell, const model::AbilityEffect& effect,
            const model::AbilityEffect::Glyph& glyph) {
            if (!shared->square.is_valid()) shared->square = meshes->add(engine::rectangle_mesh(0.5f, 0.5f));
            // The effect's variant index picks the slot, so glyphs of one kind share a material.
            // It has to stay a reference: the handle added below is stored through it for the next
            // glyph.
            engine::Handle<engine::StandardMaterial>& material = shared->materials[glyph.glyph.index()];
            if (!material.is_valid()) {
                engine::StandardMaterial colour;
                colour.base_color = glyph_color(glyph.glyph);
                colour.alpha_mode = engine::AlphaMode::Blend;
                material = materials->add(colour);
            }
            // The list starts with the effect that laid the glyph, so manage_glyph_display does
            // not find it empty at once. The position is in the tile's own space, as the square
            // becomes its child.
            const engine::Entity square =
                commands
                    .spawn(engine::Mesh3d{shared->square}, engine::MeshMaterial3d{material},
                           engine::Transform::from_xyz(0.0f, -0.0001f, 0.0f), engine::Visibility::Inherited,
                           BoardPositionComponent{cell.i, cell.j}, AbilityEffectReceived{{effect}}, GlyphComponent{})
                    .id();
            commands.entity(tile).add_child(square);
        });
}

namespace {

// Looks only at lists marked as changed, so code that shortens a glyph's list must go through
// change tracking.
void manage_glyph_display(engine::Commands commands, ChangedEffectLists<GlyphComponent> glyphs) {
    despawn_emptied(commands, glyphs);
}

}  // namespace

void register_ability_effect_glyph(engine::App& app) {
    using engine::system;
    app.init_resource<GlyphAssetsResource>();
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Abilities, system<handle_ability_effect_glyph>(), system<manage_glyph_display>())
                                        .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
