/*
 * Places trap models for landed ability actions and removes them when a server message puts a
 * character on one of their cells. Every trap cell laid by one action carries the same group
 * number, and that number is what later links a single triggered cell to the rest. Laying runs
 * before removal in the same phase, and both follow `update_ability_spell`. The models are
 * children of the board's tiles.
 */
#include "game_state/playing/3d/ability_effect_trap.hpp"

#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <algorithm>
#include <set>

namespace velmorin::game_state::playing::three_d {

namespace {

using model::CharacterChange;
using model::NetworkServerResponse;

// Stands the model up again on the tile, which lies turned flat.
engine::Transform trap_transform() {
    // The quaternion is w, x, y, z: a quarter turn of +90 degrees about x, since 0.7071 is the
    // cosine and sine of 45 degrees. It cancels the -90 degrees the tile is turned by, so the
    // model's y points up again.
    engine::Transform transform;
    transform.rotation = glm::quat{0.70710677f, 0.70710677f, 0.0f, 0.0f};
    return transform;
}

}  // namespace

// Any kind other than death or area damage gets the surgical model. The reference points into the
// assets resource, so it must not outlive it.
const engine::Handle<engine::Scene>& trap_scene(const common::AssetsResource& assets,
                                                const model::AbilityEffectTrap& trap) {
    if (trap.is<model::AbilityEffectTrap::Death>()) return assets.death_trap_scene;
    if (trap.is<model::AbilityEffectTrap::AoeDamage>()) return assets.zone_trap_scene;
    return assets.surgical_trap_scene;
}

// For a move only the last cell of the path counts: a path over A, B and C yields C alone, and an
// empty path yields nothing. An ability adds a cell for each thrown or repositioned character;
// other messages give an empty list.
std::vector<model::BoardPosition> cells_stepped_on(const NetworkServerResponse& response) {
    std::vector<model::BoardPosition> cells;
    if (const auto* move = response.get_if<NetworkServerResponse::MoveCharacter>()) {
        if (!move->path.empty()) cells.push_back(move->path.back());
    } else if (const auto* ability = response.get_if<NetworkServerResponse::Ability>()) {
        for (const CharacterChange& change : ability->character_changes) {
            if (const auto* thrown = change.get_if<CharacterChange::Thrown>()) cells.push_back(thrown->position);
            if (const auto* placed = change.get_if<CharacterChange::Position>()) cells.push_back(placed->position);
        }
    }
    return cells;
}

namespace {

void handle_ability_effect_trap(
    engine::Commands commands, LandedAbilityActions landed,
    engine::Query<engine::Entity, engine::With<common::Enemy>> enemies,
    engine::Query<engine::Entity, const BoardPositionComponent&, engine::With<CellComponent>> tiles,
    engine::Res<common::AssetsResource> assets, engine::Local<std::uint64_t> counter) {
    for (auto [action] : landed) {
        // The opponent's traps stay unseen, and so does one whose caster the client never knew (it
        // could be the opponent's); a caster that has gone since stops nothing.
        if (!action.caster_known() || enemies.contains(action.caster)) continue;
        // One number per action, taken before its changes are read, so an action that traps three
        // cells spawns three models sharing a group. An action without traps merely uses up a
        // number.
        const std::uint64_t group = ++*counter;
        for (const model::CellChange& change : action.cell_changes) {
            const auto* added = change.get_if<model::CellChange::NewAbilityEffectReceived>();
            const auto* trap = added ? added->effect.get_if<model::AbilityEffect::Trap>() : nullptr;
            if (!trap) continue;
            std::optional<engine::Entity> tile;
            for (auto [entity, position] : tiles) {
                if (position.is(added->position)) {
                    tile = entity;
                    break;
                }
            }
            // A trap on a cell without a tile shows no model, but the action's remaining changes
            // are still handled.
            if (!tile) continue;
            commands.entity(*tile).with_children([&](engine::ChildSpawner& children) {
                children.spawn(engine::SceneRoot{trap_scene(*assets, trap->trap)}, trap_transform(),
                               engine::Visibility::Inherited, TrapComponent{added->position, group});
            });
        }
    }
}

// Works in two passes per cell: first the groups with a trap on that cell, then every trap of
// those groups, wherever it lies. A set is needed because traps from different actions can share a
// cell, and stepping there clears them all.
void remove_triggered_trap(engine::Commands commands,
                           engine::MessageReader<network::NetworkServerResponseEvent> responses,
                           engine::Query<engine::Entity, const TrapComponent&> traps) {
    for (const network::NetworkServerResponseEvent& event : responses.read()) {
        for (const model::BoardPosition& cell : cells_stepped_on(event.response)) {
            std::set<std::uint64_t> groups;
            for (auto [entity, trap] : traps) {
                if (trap.position == cell) groups.insert(trap.group);
            }
            if (groups.empty()) continue;
            for (auto [entity, trap] : traps) {
                if (groups.contains(trap.group)) commands.entity(entity).despawn();
            }
        }
    }
}

}  // namespace

// Both systems share one phase; the inner `after` orders them against each other, the outer one
// against the spell update.
void register_ability_effect_trap(engine::App& app) {
    using engine::system;
    // A trap laid before the move that springs it is there when the move is read.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Abilities, system<handle_ability_effect_trap>(),
                                                  system<remove_triggered_trap>().after<handle_ability_effect_trap>())
                                        .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
