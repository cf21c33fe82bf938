/*
 * Keeps, on each character, which once-per-hero abilities were used on it and by whom. An action
 * is recorded while still Pending, so the use counts before its impact, and a turn start wipes all
 * records.
 */
#include "game_state/playing/3d/ability_constraint.hpp"

#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/abilities.hpp"
#include "rules/constraint.hpp"

#include <optional>

namespace velmorin::game_state::playing::three_d {

namespace {

void handle_ability_constraint(
    engine::Query<const AbilityActionComponent&, const AbilityActionState&, engine::Changed<AbilityActionState>> actions,
    engine::Query<engine::Mut<AbilityConstraintReceived>, const BoardPositionComponent&, engine::With<CharacterComponent>>
        characters) {
    // The change filter and the Pending test together record an action once: its later turn to
    // Applied is a change too, but fails the test.
    for (auto [action, state] : actions) {
        // Without a known caster there is nobody whose second use to refuse.
        if (state != AbilityActionState::Pending || !action.caster_known()) continue;
        // The action stores the ability as a plain number, so one that maps to no ability is
        // skipped.
        const std::optional<model::AbilityId> ability = model::from_index<model::AbilityId>(action.ability);
        if (!ability || !rules::has_constraint(*ability, rules::AbilityConstraint::OncePerHero)) continue;
        std::optional<engine::Mut<AbilityConstraintReceived>> target;
        for (auto [record, position] : characters) {
            if (position.is(action.target_position)) target.emplace(record);
        }
        // An empty target cell records nothing. Ability and caster are stored as a pair, so uses
        // by different casters stay apart.
        if (target) (*target)->constraints.emplace_back(action.ability, action.caster);
    }
}

void remove_ability_constraint(engine::Query<engine::Entity, engine::Added<CurrentPlayingPlayer>> turn_starts,
                               engine::Query<engine::Mut<AbilityConstraintReceived>> records) {
    // Without this test the records would be wiped every frame.
    if (turn_starts.is_empty()) return;
    for (auto [record] : records) record->constraints = {};
}

}  // namespace

void register_ability_constraint(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Abilities, system<handle_ability_constraint>(), system<remove_ability_constraint>())
                        .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
