/*
 * Compares the output of translate_effect_text with exact French sentences. The first test covers
 * sentences put together from a translated template, its values and an optional duration at the
 * end. The second covers inputs that must come back unchanged, so a sentence is either translated
 * as a whole or left in English.
 */
#include "game_state/common/localization/effect_translation.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {
namespace {

TEST(EffectTranslation, ComposesSentences) {
    // The number alone picks the French plural: 1 and +1 give "tour", while 0, 2 and +2 give
    // "tours". A plus sign is kept in the output.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Kill the target", "Tue la cible"},
        {"Do 5 damage for 2 turns.", "Inflige 5 dégâts pendant 2 tours."},
        {"Do 5 damage for 1 turns", "Inflige 5 dégâts pendant 1 tour"},
        {"Do 5 damage for +2 turns", "Inflige 5 dégâts pendant +2 tours"},
        {"Do 5 damage for +1 turns", "Inflige 5 dégâts pendant +1 tour"},
        {"Do 5 damage for 0 turns", "Inflige 5 dégâts pendant 0 tours"},
        {"Target cannot move, for 3 turns.", "La cible ne peut pas se déplacer pendant 3 tours."},
        {"Target cannot move, forever.", "La cible ne peut pas se déplacer pour toujours."},
        {"Saved position (3, 7)", "Position enregistrée (3, 7)"},
        {"Gain 2 PA", "Gagne 2 PA"},
        {"Gain 3 gold when any hero is invoked", "Gagne 3 pièces d'or lorsqu'un héros est invoqué"},
        {"Put an invisible trap with an area of size 2 doing 30 damage if triggered",
         "Pose un piège invisible de taille 2 infligeant 30 dégâts lorsqu'il est déclenché"},
        // The longer literal part wins, and the values are translated in turn.
        {"Target gets 3 Resistance", "La cible gagne 3 résistance"},
        // The interface table is the last resort, also for the left part of a duration.
        {"Fear for 1 turns", "Peur pendant 1 tour"},
        // The first ", " splits the two values.
        {"Saved position (Fear, Fear, Fear)", "Position enregistrée (Peur, Fear, Fear)"},
    };
    for (auto [english, french] : cases) EXPECT_EQ(translate_effect_text(english), french) << english;
}

// One bad part blocks the whole sentence. "Do 5 damage" has a translation, yet "Do 5 damage for 2x
// turns" stays English because the duration accepts digits with an optional plus, followed by
// "turns". An empty value, as in "(, 7)", does not match either.
TEST(EffectTranslation, LeavesWhatNothingTranslates) {
    for (std::string_view english : {
             "Zzz for 2 turns",
             "Zzz, forever.",
             "forever",
             "Do 5 damage for 2 turn",
             "Do 5 damage for -2 turns",
             "Do 5 damage for + turns",
             "Do 5 damage for 2x turns",
             "Saved position (, 7)",
             "",
         }) {
        EXPECT_EQ(translate_effect_text(english), english);
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
