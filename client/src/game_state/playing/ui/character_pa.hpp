#pragma once
// The action points on every card, kept current.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/playing/3d/character.hpp"
#include "game_state/playing/3d/components.hpp"

#include <string>

namespace velmorin::game_state::playing::ui::character_pa {

struct UiPA {
    std::string id;
};

using LiveCharacters = engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                                     const three_d::CharacterActionDone&>;
using ChangedCharacters =
    engine::Query<const three_d::CharacterComponent&, const three_d::AbilityEffectReceived&,
                  const three_d::CharacterActionDone&,
                  engine::Or<engine::Changed<three_d::AbilityEffectReceived>, engine::Changed<three_d::CharacterActionDone>>>;

// The action points on the cards.
void register_character_pa(engine::App& app);

}  // namespace velmorin::game_state::playing::ui::character_pa
