#include "game_state/common/squad_playable.hpp"

#include "rules/costs.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmorin::game_state::common {
namespace {

std::vector<model::Squad> squad_of(std::size_t heroes) {
    return {model::Squad{"Plain", std::vector<model::Hero>(heroes)}};
}

TEST(SquadCheck, RequestsMatchMakingOrShowsWhyNot) {
    static_assert(rules::squad_cost_limit % rules::hero_base_cost == 0);
    const std::size_t at_limit = rules::squad_cost_limit / rules::hero_base_cost;
    const std::string over_limit =
        "Your team is too expensive: " + std::to_string(rules::squad_cost_limit + rules::hero_base_cost) + " / 10000";
    struct Case {
        std::vector<model::Squad> squads;
        std::uint64_t selected;
        bool playable;
        std::string toast;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {{}, 0, false, "Create a team with at least one hero to play", 0},
        {squad_of(1), 1, false, "Create a team with at least one hero to play", 0},
        {squad_of(0), 0, false, "Your team has no hero: add at least one to play", 0},
        {squad_of(at_limit), 0, true, "", 0},
        {squad_of(at_limit + 1), 0, false, over_limit, toast::cost_toast_kind},
    };
    for (const Case& c : cases) {
        engine::Messages<toast::ToastEvent> messages;
        engine::MessageWriter<toast::ToastEvent> writer(&messages);
        engine::NextState<GameState> next;
        EXPECT_EQ(check_squad_playable(c.squads, c.selected, next, writer), c.playable) << c.toast;

        std::uint64_t cursor = 0;
        engine::MessageReader<toast::ToastEvent> reader(&messages, &cursor);
        std::vector<toast::ToastEvent> toasts;
        for (const toast::ToastEvent& t : reader.read()) toasts.push_back(t);
        if (c.playable) {
            EXPECT_EQ(next.pending, GameState::MatchMaking);
            EXPECT_TRUE(toasts.empty());
        } else {
            EXPECT_FALSE(next.is_pending()) << c.toast;
            ASSERT_EQ(toasts.size(), 1u) << c.toast;
            EXPECT_EQ(toasts[0].text, c.toast);
            EXPECT_EQ(toasts[0].kind, c.kind) << c.toast;
        }
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
