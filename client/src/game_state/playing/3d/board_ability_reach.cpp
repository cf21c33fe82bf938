/*
 * Turns the current character's armed ability into tile colours and a list of valid target cells.
 * One pass over the tiles sets target, hovered and plain colours, and a second paints the area
 * around the hovered target. The blocking cells and the ability's constraints must be gathered
 * before the first pass, because each tile is judged against them. Nothing is kept between runs
 * except the colours on the tiles and the list in `AbilityTargets`.
 */
#include "game_state/playing/3d/board_ability_reach.hpp"

#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/abilities.hpp"
#include "rules/targeting.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

model::BoardPosition cell_of(const BoardPositionComponent& position) { return {position.i, position.j}; }

// A null pointer counts as carrying nothing, so obstacles without an effects component can be
// passed straight from the optional query column.
template <class Effect>
bool carries(const AbilityEffectReceived* received) {
    if (!received) return false;
    return std::any_of(received->effects.begin(), received->effects.end(),
                       [](const model::AbilityEffect& effect) { return effect.is<Effect>(); });
}

}  // namespace

void show_ability_reach(
    engine::ResMut<AbilityTargets> targets,
    engine::Query<engine::Entity, const CharacterState&, const BoardPositionComponent&, const CharacterComponent&,
                  const AbilityEffectReceived&, const common::Enemy*, engine::With<CurrentCharacter>>
        current,
    engine::Query<const BoardPositionComponent&, engine::Mut<CellColorState>, const CellEventState&,
                  const ForbiddenCell*>
        tiles,
    engine::Query<const BoardPositionComponent&, const AbilityEffectReceived*, const common::Enemy*,
                  const CharacterComponent*,
                  engine::Or<engine::With<OccultingCell>, engine::With<CharacterComponent>>>
        blockers,
    engine::Query<const BoardPositionComponent&, const AbilityConstraintReceived&, const AbilityEffectReceived&,
                  engine::With<CharacterComponent>>
        characters,
    FogCells fog) {
    // Cleared before any return, so no cell stays a valid target once the ability is disarmed or
    // the current character is gone.
    targets->cells.clear();

    struct Caster {
        engine::Entity entity;
        CharacterState state;
        const BoardPositionComponent* cell;
        const CharacterComponent* character;
        const AbilityEffectReceived* received;
        bool enemy;
    };
    std::optional<Caster> caster;
    for (auto [entity, state, cell, character, received, enemy] : current)
        caster = Caster{entity, state, &cell, &character, &received, enemy != nullptr};

    // With nothing armed, only the three colours written here are reset. Path and placement
    // colours belong to other systems and stay as they are.
    if (!caster || !caster->state.armed_ability()) {
        for (auto [cell, color, event, forbidden] : tiles) {
            const std::uint8_t shown = color.read().value;
            if (shown == reach_color || shown == aimed_color || shown == area_color) color->value = no_color;
        }
        return;
    }
    const model::AbilityId ability = *caster->state.armed_ability();

    std::vector<model::BoardPosition> blocking;
    for (auto [cell, received, enemy, character] : blockers) {
        if (carries<model::AbilityEffect::AlliesSeeThrough>(received)) continue;
        // An opposing character that stands in fog or is invisible does not block, so reach is
        // computed as if its cell were open. Obstacles have no `CharacterComponent` and skip this
        // test.
        if (character && (enemy != nullptr) != caster->enemy) {
            bool in_fog = false;
            for (auto [fog_cell] : fog) in_fog = in_fog || fog_cell == cell;
            if (in_fog || carries<model::AbilityEffect::Invisibility>(received)) continue;
        }
        blocking.push_back(cell_of(cell));
    }

    // An ability without known constraints gets an empty list, which makes it one that aims at
    // free cells.
    const auto constraints = rules::ability_constraints(ability).value_or(std::vector<rules::AbilityConstraint>{});
    const bool only_obstacles = std::find(constraints.begin(), constraints.end(),
                                          rules::AbilityConstraint::OnlyOnOccultingCell) != constraints.end();

    // A character standing on the cell rules it out when its effects make it untargetable, or when
    // it already records this same ability used by this same caster. Another caster's use of the
    // ability does not count. An empty cell is never refused.
    auto refuses = [&](const BoardPositionComponent& cell) {
        for (auto [position, constraint, received] : characters) {
            if (position != cell) continue;
            if (rules::is_untargetable(received.effects)) return true;
            for (const auto& [used, by] : constraint.constraints)
                if (used == std::uint8_t(ability) && by == caster->entity) return true;
        }
        return false;
    };

    std::optional<model::BoardPosition> aimed;
    const model::BoardPosition from = cell_of(*caster->cell);
    for (auto [cell, color, event, forbidden] : tiles) {
        // The equality works both ways: an obstacle-only ability accepts only forbidden tiles, and
        // every other ability accepts only tiles that are not forbidden.
        const bool target = (forbidden != nullptr) == only_obstacles &&
                            rules::is_in_reach(cell_of(cell), from, caster->character->hero, ability,
                                               caster->received->effects, blocking) &&
                            !refuses(cell);
        // While an ability is armed, each tile outside the reach goes back to 0, whatever colour
        // it had.
        std::uint8_t wanted = 0;
        if (target) {
            targets->cells.push_back(cell_of(cell));
            wanted = event.hovered() ? aimed_color : reach_color;
            if (event.hovered()) aimed = cell_of(cell);
        }
        if (color.read().value != wanted) color->value = wanted;
    }
    if (!aimed) return;

    // The area is painted last because it covers the reach and aimed colours, including on cells
    // out of reach. It changes colours only: the target list keeps the cells found above.
    for (const model::AbilityEffect& effect : rules::ability_effects(ability)) {
        const auto* area = effect.get_if<model::AbilityEffect::Aoe>();
        if (!area) continue;
        for (auto [cell, color, event, forbidden] : tiles) {
            if (rules::is_in_area(cell_of(cell), *aimed, area->shape, from)) color->value = area_color;
        }
    }
}

void register_board_ability_reach(engine::App& app) {
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Selection, engine::system<show_ability_reach>()));
}

}  // namespace velmorin::game_state::playing::three_d
