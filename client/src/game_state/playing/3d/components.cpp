/*
 * Keeps the list of ability effects on an entity, adding at the end and removing one equal entry
 * at a time.
 */
#include "game_state/playing/3d/components.hpp"

#include <algorithm>

namespace velmorin::game_state::playing::three_d {

void add_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect) {
    received->effects.push_back(effect);
}

bool remove_effect(engine::Mut<AbilityEffectReceived>& received, const model::AbilityEffect& effect) {
    // Searching through read() leaves the component unmarked on a miss; the mutable access comes
    // only after a match, by index because the found iterator is a const one.
    const std::vector<model::AbilityEffect>& effects = received.read().effects;
    auto found = std::find(effects.begin(), effects.end(), effect);
    if (found == effects.end()) return false;
    const auto index = found - effects.begin();
    received->effects.erase(received->effects.begin() + index);
    return true;
}

}  // namespace velmorin::game_state::playing::three_d
