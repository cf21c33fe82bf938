#pragma once
// Glyphs: translucent coloured squares on cells, each with its own effect list
// that turn starts count down; an emptied list takes its glyph away.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/log/log.hpp"
#include "engine/render/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "model/changes.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace velmorin::game_state::playing::three_d {

engine::Color glyph_color(const model::GlyphEffect& glyph);

using CellTiles = engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellColorState>>;

// Each landed cell change adding an effect `T`, with its tile, in order; changes off the board
// left the answer with its action. A cell takes one such effect per action: a cell named again
// is skipped, with one warning for the action.
template <class T, class F>
void for_each_cell_effect(LandedAbilityActions& landed, CellTiles& tiles, std::string_view effect_name, F&& f) {
    std::optional<TilesByCell> by_cell;
    for (auto [action] : landed) {
        CellsSeen seen;
        std::size_t repeated = 0;
        for (const model::CellChange& change : action.cell_changes) {
            const auto* added = change.get_if<model::CellChange::NewAbilityEffectReceived>();
            const T* effect = added ? added->effect.get_if<T>() : nullptr;
            if (!effect) continue;
            if (!by_cell) by_cell.emplace(tiles);
            const std::optional<engine::Entity> tile = by_cell->at(added->position);
            if (!tile) continue;
            if (!seen.first_time(added->position)) {
                ++repeated;
                continue;
            }
            f(*tile, added->position, added->effect, *effect);
        }
        if (repeated > 0)
            engine::log::warn(log_target, "Skipping {} {} effects of an ability on cells it names again", repeated,
                              effect_name);
    }
}

// Glyphs never fade: one square for all, one material per colour.
struct GlyphAssetsResource {
    engine::Handle<engine::Mesh> square;
    std::array<engine::Handle<engine::StandardMaterial>, model::GlyphEffect::names.size()> materials;
};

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

// Glyphs laid by the answers whose state lands.
void handle_ability_effect_glyph(engine::Commands commands, LandedAbilityActions landed, CellTiles tiles,
                                 engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                                 engine::ResMut<GlyphAssetsResource> shared);

// Glyphs on cells.
void register_ability_effect_glyph(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
