#pragma once
// The pass the PA and PM texts share: changed characters first, then new
// markers, each written whenever an id matches.
#include "engine/ecs/ecs.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"
#include "rules/characteristics.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::live_values {

// Every character with what its current values come from, and those whose effects or spent points changed.
using LiveCharacters = engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                                     const three_d::CharacterActionDone&>;
using ChangedCharacters =
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                  const three_d::CharacterActionDone&,
                  engine::Or<engine::Changed<three_d::AbilityEffectReceived>, engine::Changed<three_d::CharacterActionDone>>>;

inline rules::Characteristics live_characteristics(const three_d::CharacterComponent& character,
                                                   const three_d::AbilityEffectReceived& received,
                                                   const three_d::CharacterActionDone& done) {
    return rules::current_characteristics(character.hero, done.spent, received.effects);
}

template <class Marker, class Pick>
void write_live_value(engine::Query<engine::Ref<Marker>, engine::Mut<engine::Text>>& nodes,
                      LiveCharacters& characters, ChangedCharacters& changed, Pick pick) {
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
