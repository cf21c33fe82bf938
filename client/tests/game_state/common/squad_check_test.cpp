/*
 * Checks the test a squad must pass before match-making starts. Each case gives a list of squads
 * and a selected index to check_squad_playable, which returns whether the squad can play. A
 * playable squad requests the MatchMaking state and shows no toast; a refused one requests no
 * state and sends exactly one toast with the reason.
 */
#include "game_state/common/squad_playable.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmorin::game_state::common {
namespace {

// `plain` heroes without equipment or ability (500 gold each), then `extra`.
std::vector<model::Squad> squad_of(std::size_t plain, std::vector<model::Hero> extra = {}) {
    std::vector<model::Hero> heroes(plain);
    heroes.insert(heroes.end(), extra.begin(), extra.end());
    return {model::Squad{"Plain", heroes}};
}

model::Hero hero_with(std::vector<model::EquipmentId> equipments, std::vector<model::AbilityId> abilities) {
    model::Hero hero;
    hero.equipments = std::move(equipments);
    hero.abilities = std::move(abilities);
    return hero;
}

TEST(SquadCheck, RequestsMatchMakingOrShowsWhyNot) {
    using model::AbilityId;
    using model::EquipmentId;
    model::Hero summon = hero_with({EquipmentId::PlateArmor}, {AbilityId::Fireball});
    // The armour and the ability would add to the cost of an ordinary hero; being an invocation is
    // what makes this one free.
    summon.invocation = model::InvocationKind::Greed;
    struct Case {
        std::vector<model::Squad> squads;
        std::uint64_t selected;
        bool playable;
        std::string toast;
        std::uint8_t kind;
    };
    // An index past the end gives the same message as having no squads. The limit of 10000 is
    // inclusive: 20 x 500 passes and 21 x 500 does not. In the LeatherCap case, 18 x 500 + 500 +
    // 500 already reaches 10000, so the cap's 50 tips it over. Kind is 1 for a squad that is too
    // expensive and 0 for the other refusals.
    const Case cases[] = {
        {{}, 0, false, "Create a team with at least one hero to play", 0},
        {squad_of(1), 1, false, "Create a team with at least one hero to play", 0},
        {squad_of(0), 0, false, "Your team has no hero: add at least one to play", 0},
        {squad_of(20), 0, true, "", 0},
        {squad_of(21), 0, false, "Your team is too expensive: 10500 / 10000", 1},
        // 18 x 500 + (500 + DeathTrap 500) is exactly the limit; a summon costs nothing
        {squad_of(18, {hero_with({}, {AbilityId::DeathTrap}), summon}), 0, true, "", 0},
        {squad_of(18, {hero_with({EquipmentId::LeatherCap}, {AbilityId::DeathTrap})}), 0, false,
         "Your team is too expensive: 10050 / 10000", 1},
        {squad_of(16, {hero_with({EquipmentId::PlateArmor, EquipmentId::PlateArmor}, {AbilityId::LongShot}),
                       hero_with({}, {AbilityId::Fireball, AbilityId::Fireball})}),
         0, false, "Your team is too expensive: 10700 / 10000", 1},
    };
    for (const Case& c : cases) {
        // Messages and next state are new for each case, so nothing carries over from the one
        // before.
        engine::Messages<toast::ToastEvent> messages;
        engine::MessageWriter<toast::ToastEvent> writer(&messages);
        engine::NextState<GameState> next;
        EXPECT_EQ(check_squad_playable(c.squads, c.selected, next, writer), c.playable) << c.toast;

        // A cursor at 0 makes the reader start from the first message, including those written
        // before it was created.
        std::uint64_t cursor = 0;
        engine::MessageReader<toast::ToastEvent> reader(&messages, &cursor);
        std::vector<toast::ToastEvent> toasts;
        for (const toast::ToastEvent& t : reader.read()) toasts.push_back(t);
        if (c.playable) {
            EXPECT_EQ(next.pending, GameState::MatchMaking);
            EXPECT_TRUE(toasts.empty());
        } else {
            EXPECT_FALSE(next.is_pending()) << c.toast;
            // Stops the test here if the toast is absent, because the next lines read the first
            // element.
            ASSERT_EQ(toasts.size(), 1u) << c.toast;
            EXPECT_EQ(toasts[0].text, c.toast);
            EXPECT_EQ(toasts[0].kind, c.kind) << c.toast;
        }
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
