#pragma once
// Glyphs: translucent coloured squares on cells, each with its own effect list
// that turn starts count down; an emptied list takes its glyph away.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"
#include "model/changes.hpp"

#include <optional>

namespace velmorin::game_state::playing::three_d {

struct GlyphComponent {};

engine::Color glyph_color(const model::GlyphEffect& glyph);

using ActionsApplied =
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>>;
using CellTiles = engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellComponent>>;

// The first tile of the cell, in query order.
std::optional<engine::Entity> tile_of(CellTiles& tiles, const model::BoardPosition& cell);

// Each applied cell change adding an effect `T`, with its tile, in order; changes off the board are left out.
template <class T, class F>
void for_each_cell_effect(ActionsApplied& actions, CellTiles& tiles, F&& f) {
    for (auto [action, state] : actions) {
        if (state != AbilityActionState::Applied) continue;
        for (const model::CellChange& change : action.cell_changes) {
            const auto* added = change.get_if<model::CellChange::NewAbilityEffectReceived>();
            const T* effect = added ? added->effect.get_if<T>() : nullptr;
            if (!effect) continue;
            if (std::optional<engine::Entity> tile = tile_of(tiles, added->position))
                f(*tile, added->position, added->effect, *effect);
        }
    }
}

void handle_ability_effect_glyph(engine::Commands commands, ActionsApplied actions, CellTiles tiles,
                                 engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials);

// The lists of `Marker` entities that changed since the system last ran.
template <class Marker>
using ChangedEffectLists =
    engine::Query<engine::Entity, const AbilityEffectReceived&, engine::With<Marker>, engine::Changed<AbilityEffectReceived>>;

// An entity whose list has just emptied goes, with what stands on it.
template <class Marker>
void despawn_emptied(engine::Commands& commands, ChangedEffectLists<Marker>& lists) {
    for (auto [entity, list] : lists) {
        if (list.effects.empty()) commands.entity(entity).despawn();
    }
}

void manage_glyph_display(engine::Commands commands, ChangedEffectLists<GlyphComponent> glyphs);

}  // namespace velmorin::game_state::playing::three_d
