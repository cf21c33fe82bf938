#include "game_state/playing/3d/components.hpp"

#include <algorithm>

namespace velmorin::game_state::playing::three_d {

void add_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect) {
    received->effects.push_back(effect);
}

bool remove_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect) {
    const std::vector<model::AbilityEffect>& effects = received.read().effects;
    auto found = std::find(effects.begin(), effects.end(), effect);
    if (found == effects.end()) return false;
    const auto index = found - effects.begin();
    received->effects.erase(received->effects.begin() + index);
    return true;
}

std::vector<const AbilityActionComponent*> in_answer_order(LandedAbilityActions& landed) {
    std::vector<const AbilityActionComponent*> actions;
    for (auto [action] : landed) actions.push_back(&action);
    // The store's order is not the answers' once an older action has gone.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const AbilityActionComponent* a, const AbilityActionComponent* b) { return a->answer < b->answer; });
    return actions;
}

}  // namespace velmorin::game_state::playing::three_d
