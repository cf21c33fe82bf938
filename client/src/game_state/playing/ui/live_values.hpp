#pragma once
// The pass the PA and PM texts share: changed characters first, then new
// markers, each written whenever an id matches.
#include "game_state/playing/ui/character_pa.hpp"
#include "rules/characteristics.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::live_values {

inline rules::Characteristics live_characteristics(const three_d::CharacterComponent& character,
                                                   const three_d::AbilityEffectReceived& received,
                                                   const three_d::CharacterActionDone& done) {
    return rules::current_characteristics(character.hero, done.spent, received.effects);
}

template <class Marker, class Pick>
void write_live_value(engine::Query<engine::Ref<Marker>, engine::Mut<engine::Text>>& nodes,
                      character_pa::LiveCharacters& characters, character_pa::ChangedCharacters& changed, Pick pick) {
    for (auto [character, received, done] : changed) {
        const std::string text = std::to_string(pick(live_characteristics(character, received, done)));
        for (auto [marker, node] : nodes)
            if (marker->id == character.id) node->text = text;
    }
    for (auto [marker, node] : nodes) {
        if (!marker.is_added()) continue;
        for (auto [character, received, done] : characters)
            if (marker->id == character.id) node->text = std::to_string(pick(live_characteristics(character, received, done)));
    }
}

}  // namespace velmorin::game_state::playing::ui::live_values
