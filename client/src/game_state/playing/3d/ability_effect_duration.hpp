#pragma once
// Effects that last some turns: at every turn start, whoever's, each list
// counts them down and drops those that run out.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/playing/3d/components.hpp"
#include "game_state/playing/3d/player_turn.hpp"
#include "model/ability_effect.hpp"

#include <vector>

namespace velmorin::game_state::playing::three_d {

// The duration a turn start counts down, or none for an effect that is never counted.
model::EffectDuration* counted_duration(model::AbilityEffect& effect);

// One turn start over one list, keeping the order of what stays.
void count_down_effects(std::vector<model::AbilityEffect>& effects);

void manage_ability_effect_duration(engine::Query<engine::Entity, engine::Added<CurrentPlayingPlayer>> turn_starts,
                                    engine::Query<engine::Mut<AbilityEffectReceived>> lists);

// Effect durations counted down at each turn start.
void register_ability_effect_duration(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
