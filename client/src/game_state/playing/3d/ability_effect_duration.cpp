/*
 * Shortens timed effects by one turn at each turn start and removes those that run out.
 * `counted_duration` finds where an effect keeps its duration, `count_down_effects` applies one
 * turn to a list, and the system does so for every entity with an AbilityEffectReceived, not just
 * characters. It has to run after the systems that land effects, glyphs and fog.
 */
#include "game_state/playing/3d/ability_effect_duration.hpp"

#include "game_state/playing/3d/ability_effect.hpp"
#include "game_state/playing/3d/ability_effect_fog.hpp"
#include "game_state/playing/3d/ability_effect_glyph.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "game_state/playing/3d/spell_fx/runtime.hpp"
#include "game_state/playing/3d/world_schedule.hpp"

#include <type_traits>

namespace velmorin::game_state::playing::three_d {

namespace {

using E = model::AbilityEffect;

// Names the effects whose duration is a direct member. A type added here must have a `duration`
// field or the visitor does not compile; a timed type left out, and not handled apart below, would
// never be counted down.
template <class T>
constexpr bool carries_duration_v =
    std::is_same_v<T, E::ChangeCharacteristic> || std::is_same_v<T, E::Glyph> ||
    std::is_same_v<T, E::SwapPositionWhenDamaged> || std::is_same_v<T, E::Invisibility> ||
    std::is_same_v<T, E::Silence> || std::is_same_v<T, E::Immobilization> || std::is_same_v<T, E::Dot> ||
    std::is_same_v<T, E::DisableRange> || std::is_same_v<T, E::Fog> || std::is_same_v<T, E::Stabilization> ||
    std::is_same_v<T, E::PoisonAction> || std::is_same_v<T, E::SwapDamageAndHeal> || std::is_same_v<T, E::Shield> ||
    std::is_same_v<T, E::CannotTargetCaster> || std::is_same_v<T, E::LoseBonus> ||
    std::is_same_v<T, E::OnlyAttackCaster> || std::is_same_v<T, E::DisableSummonHero> ||
    std::is_same_v<T, E::Etheration> || std::is_same_v<T, E::AlliesSeeThrough> ||
    std::is_same_v<T, E::ControlTarget> || std::is_same_v<T, E::RecordedPosition>;

}  // namespace

// The pointer leads into the effect itself, so writing through it changes the list. It must not be
// kept once the list is erased from or grows.
model::EffectDuration* counted_duration(model::AbilityEffect& effect) {
    return std::visit(
        [](auto& value) -> model::EffectDuration* {
            using T = std::decay_t<decltype(value)>;
            if constexpr (carries_duration_v<T>) {
                return &value.duration;
            } else if constexpr (std::is_same_v<T, E::ApplyMany>) {
                // Here the duration belongs to the filter, and only the NewHero filter has one to
                // count; with another filter the effect is not counted.
                auto* new_hero = value.filter.template get_if<model::EffectTargetFilter::NewHero>();
                return new_hero ? &new_hero->duration : nullptr;
            } else if constexpr (std::is_same_v<T, E::AdditionnalDamage>) {
                // For this effect the trigger holds the duration, so the two triggers that have
                // one are tried in turn.
                if (auto* hit = value.trigger.template get_if<model::EffectTrigger::OnDamageReceived>())
                    return &hit->duration;
                if (auto* spawn = value.trigger.template get_if<model::EffectTrigger::OnHeroSpawn>())
                    return &spawn->duration;
                return nullptr;
            } else {
                return nullptr;
            }
        },
        effect.value);
}

// Turns of 3, 1 and 2 become 2 and 1: the middle effect is on its last turn and goes, the others
// lose one.
void count_down_effects(std::vector<model::AbilityEffect>& effects) {
    std::vector<std::size_t> ended;
    for (std::size_t index = 0; index < effects.size(); ++index) {
        model::EffectDuration* duration = counted_duration(effects[index]);
        // Only durations given in turns are counted; an effect with another kind of duration stays
        // in the list untouched.
        auto* turns = duration ? duration->get_if<model::EffectDuration::ForTurnTimes>() : nullptr;
        if (!turns) continue;
        // Ending at 1 or below means a count of 1 is dropped instead of staying at 0, and a count
        // of 0 is never decremented.
        if (turns->turns <= 1) ended.push_back(index);
        else --turns->turns;
    }
    // Erases from the back so the remaining indexes stay right. With 1 and 3 ended, erasing 1
    // first would move the effect at 3 to 2, and the wrong one would go.
    for (auto index = ended.rbegin(); index != ended.rend(); ++index)
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(*index));
}

void manage_ability_effect_duration(engine::Query<engine::Entity, engine::Added<CurrentPlayingPlayer>> turn_starts,
                                    engine::Query<engine::Mut<AbilityEffectReceived>> lists) {
    // Once per turn start, should two come in one frame.
    for (std::size_t starts = turn_starts.count(); starts > 0; --starts) {
        // Every list counts as changed, so what reacts to lists runs at each turn start.
        for (auto [list] : lists) count_down_effects(list->effects);
    }
}

void register_ability_effect_duration(engine::App& app) {
    using engine::system;
    // The turn start in the frame of its `EndTurn` (its phase follows the turn's), once the earlier
    // answers' effects, glyphs and fog have landed: they are counted by it, not by the next one.
    app.add_systems(engine::Update, world_systems(Playing3dPhase::Abilities, system<manage_ability_effect_duration>()
                                                      .after<handle_ability_effect>()
                                                      .after<handle_ability_effect_glyph>()
                                                      .after<handle_ability_effect_fog>())
                                        .after<update_ability_spell>());
}

}  // namespace velmorin::game_state::playing::three_d
