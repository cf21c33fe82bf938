// The battle interface headless: its frame and schedule, the player cards,
// the timer, the counter and forecast, End turn and the parameters menu.
#include <gtest/gtest.h>

#include "engine/ui/ui_plugin.hpp"
#include "game_state/common/settings_panel.hpp"
#include "game_state/playing/3d/player_gold.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_current_info.hpp"
#include "game_state/playing/ui/end_turn.hpp"
#include "game_state/playing/ui/gold_forecast.hpp"
#include "game_state/playing/ui/parameters.hpp"
#include "game_state/playing/ui/player_indicator.hpp"
#include "game_state/playing/ui/timer.hpp"
#include "game_state/playing/ui/turn_counter.hpp"
#include "game_state/playing/ui/your_turn_banner.hpp"
#include "network/read_buffer.hpp"
#include "ui_testing.hpp"
#include "game_state/common/localization/localization.hpp"

#include <cmath>
#include <limits>

namespace velmorin::ui_testing {
namespace {

using namespace velmorin::game_state::playing::ui::end_turn;
using namespace velmorin::game_state::playing::ui::gold_forecast;
using namespace velmorin::game_state::playing::ui::parameters;
using namespace velmorin::game_state::playing::ui::player_indicator;
using namespace velmorin::game_state::playing::ui::timer;
using namespace velmorin::game_state::playing::ui::turn_counter;
using namespace velmorin::game_state::playing::ui::your_turn;

// Reads the frame that entering Playing builds by comparing lists of children, so sibling order is
// tested as well as presence, then leaves the match and enters a second one to see the frame built
// afresh.
TEST(BattleInterfaceFrame, IsBuiltOnEnteringTheMatchAndFilledInItsFirstFrame) {
    UiApp test;
    test.start_match();
    const engine::Entity left = test.only<HeaderLeft>();
    const engine::Entity middle = test.only<HeaderMiddle>();
    const engine::Entity right = test.only<HeaderRight>();
    // The header is reached as the parent of its left column. Comparing that parent's whole child
    // list with the three columns then shows in one step that they share it, stand in this order
    // and have no other sibling.
    const engine::Entity header = test.world().get<engine::Parent>(left)->get();
    EXPECT_EQ(test.children(header), (std::vector<engine::Entity>{left, middle, right}));
    EXPECT_EQ(test.world().get<engine::Node>(left)->width, engine::percent(35.0f));
    EXPECT_EQ(test.world().get<engine::Node>(header)->position_type, engine::PositionType::Absolute);
    const engine::Entity footer_left = test.only<FooterLeft>();
    // The current hero's column, then the ability bar.
    ASSERT_EQ(test.children(footer_left).size(), 2u);
    // The size is asserted just above because indexing a shorter vector is undefined behaviour. An
    // ASSERT leaves the test on failure, where an EXPECT would carry on into the index.
    EXPECT_EQ(test.children(footer_left)[0], test.only<character_current_info::UiCharacterCurrentInfoContainer>());
    EXPECT_TRUE(test.world().has<character_ability::UiAbilityContainer>(test.children(footer_left)[1]));
    EXPECT_EQ(test.world().get<engine::Node>(footer_left)->right, engine::px(170.0f));

    // Each header column holds its player's card, then its hero list; the turn counter is in the middle.
    ASSERT_EQ(test.children(left).size(), 2u);
    // The player id on the container ties a card to its side: "me" must be on the left and "them"
    // on the right, whichever player has the turn.
    EXPECT_EQ(test.world().get<UiPlayerIndicatorContainer>(test.children(left)[0])->player_id, "me");
    ASSERT_EQ(test.children(right).size(), 2u);
    EXPECT_EQ(test.world().get<UiPlayerIndicatorContainer>(test.children(right)[0])->player_id, "them");
    EXPECT_EQ(test.children(middle), (std::vector<engine::Entity>{test.only<UiGoldForecastButton>()}));

    // End turn first, then the menu and the cogwheel.
    const std::vector<engine::Entity> footer = test.children(test.only<FooterRight>());
    ASSERT_EQ(footer.size(), 3u);
    EXPECT_TRUE(test.world().get<UiEndTurnEvent>(footer[0]));
    EXPECT_TRUE(test.world().get<UiParameterContainer>(footer[1]));
    // The cogwheel carries the menu's state in its own event value, so a fresh frame has to start
    // at closed. The ParametersMenu test follows that value through each press.
    EXPECT_EQ(test.world().get<UiParameterEvent>(footer[2])->value, UiParameterEvent::closed);

    // A second match gets a fresh frame of its own once the first is gone.
    test.go_to(GameState::Home);
    // Nodes without a parent are the roots of the interface trees, and the old frame is cleared
    // through them. This has to come before Playing is entered again, so that nothing of the first
    // frame can be taken for the second.
    for (engine::Entity root : entities_with<engine::Node>(test.world()))
        if (!test.world().get<engine::Parent>(root)) test.world().despawn(root);
    test.go_to(GameState::Playing);
    // The results of these two lookups are dropped; the calls themselves are the check that the
    // new frame has its header and footer.
    test.only<HeaderLeft>();
    test.only<FooterRight>();
}

// Sorts every node by whether it has an Interaction: with one it must have no Pickable at all,
// without one it must have exactly the ignoring Pickable. A new kind of decorative node is
// therefore covered without a change here.
TEST(BattleInterfaceFrame, OnlyButtonsTakeThePointer) {
    UiApp test;
    test.start_match();
    test.frame();
    for (engine::Entity node : entities_with<engine::Node>(test.world())) {
        const engine::Pickable* pickable = test.world().get<engine::Pickable>(node);
        if (test.world().get<engine::Interaction>(node)) {
            EXPECT_EQ(pickable, nullptr) << "a button keeps the pointer";
        } else {
            // The null check has to be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(pickable, nullptr);
            EXPECT_EQ(*pickable, engine::Pickable::ignore());
        }
    }
    // The End turn label, inside a button, lets the pointer through to it.
    const engine::Entity label = test.children(test.only<UiEndTurnEvent>())[0];
    EXPECT_EQ(*test.world().get<engine::Pickable>(label), engine::Pickable::ignore());

    // A later node is caught by the next run; one with a setting of its own keeps it.
    const engine::Pickable own{true, false};
    const engine::Entity late = test.world().spawn(engine::Node{});
    // This node has its Pickable from the moment it is spawned, so the frame below finds a setting
    // already there and must leave it alone, while the bare node beside it receives the ignoring
    // one.
    const engine::Entity chosen = test.world().spawn(engine::Node{}, own);
    test.frame();
    EXPECT_EQ(*test.world().get<engine::Pickable>(late), engine::Pickable::ignore());
    EXPECT_EQ(*test.world().get<engine::Pickable>(chosen), own);
}

// Covers two separate rules with two apps: adding the plugin must respect a TurnTimer that is
// already there, and the elapsed time must stand still in every state listed below.
TEST(BattleInterfaceSchedule, TheTimerKeepsAnExistingValueAndRunsOnlyWhilePlaying) {
    engine::App app;
    app.add_plugin(engine::MinimalPlugins{});
    // The resource goes in before the plugin, since that order is the case under test. A plugin
    // that inserted its default regardless would replace 90 with 60, the duration a plain UiApp
    // shows below.
    app.insert_resource(TurnTimer{3.0f, 90.0f});
    app.add_plugin(PlayingUiPlugin{});
    EXPECT_EQ(app.world().resource<TurnTimer>().duration, 90.0f);

    UiApp test;
    EXPECT_EQ(test.world().resource<TurnTimer>().elapsed, 0.0f);
    EXPECT_EQ(test.world().resource<TurnTimer>().duration, 60.0f);
    test.start_match();
    test.give_turn(test.me);
    test.frame();
    const float elapsed = test.world().resource<TurnTimer>().elapsed;
    // Without this check a timer that did not run at all would pass the loop below, as its elapsed
    // time would also stay the same.
    EXPECT_GT(elapsed, 0.0f);
    // The states are entered one after another with no return to Playing, so all five are compared
    // with the same reading. Exact float equality is right here because a stopped timer adds
    // nothing at all, not merely a small amount.
    for (GameState state : {GameState::GameOverVictory, GameState::GameOverDefeat, GameState::GameOverAborted,
                            GameState::ServerUnavailable, GameState::Home}) {
        test.go_to(state);
        test.frame();
        EXPECT_EQ(test.world().resource<TurnTimer>().elapsed, elapsed) << to_string(state);
    }
}

// Hands the turn back and forth and compares both cards with card_look, then checks the labels and
// buttons that go with them. The opponent's card is laid out as a mirror image, in reversed row
// direction and aligned to the end.
TEST(PlayerIndicator, CardsFollowTheTurn) {
    UiApp test;
    test.start_match();
    const engine::Entity my_card = test.with_id<UiPlayerIndicatorContainer>("me");
    const engine::Entity their_card = test.with_id<UiPlayerIndicatorContainer>("them");
    const engine::Entity my_label = test.with_id<UiPlayerTurnLabel>("me");
    const engine::Entity their_label = test.with_id<UiPlayerTurnLabel>("them");
    EXPECT_EQ(test.world().get<engine::Node>(my_card)->flex_direction, engine::FlexDirection::Row);
    EXPECT_EQ(test.world().get<engine::Node>(their_card)->flex_direction, engine::FlexDirection::RowReverse);
    EXPECT_EQ(test.world().get<engine::Node>(their_card)->align_self, engine::AlignSelf::End);
    // Text is gathered whether or not it is shown: PLAYING is in the string although its label is
    // hidden at this point. The order is name, turn label, gold and timer, with 500 the starting
    // gold and 60 the duration before a turn has set one.
    EXPECT_EQ(text_under(test.world(), my_card), "me-name|PLAYING|500|60");

    // Both players' buttons carry UiPlayerEvent, so the Enemy component is what tells them apart.
    // The lambda is called on the spot, which lets the result be a single initialised value; the
    // placeholder entity means that no button matched.
    auto my_button = [&] {
        for (engine::Entity e : entities_with<UiPlayerEvent>(test.world()))
            if (!test.world().get<common::Enemy>(e)) return e;
        return engine::Entity::placeholder();
    }();
    auto their_button = [&] {
        for (engine::Entity e : entities_with<UiPlayerEvent>(test.world()))
            if (test.world().get<common::Enemy>(e)) return e;
        return engine::Entity::placeholder();
    }();
    // Before any turn: neutral cards, no label, both buttons shown.
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(my_card)->color, card_look(false, false).background);
    EXPECT_EQ(test.visibility(my_label), engine::NodeVisibility::Hidden);
    EXPECT_EQ(test.visibility(my_button), engine::NodeVisibility::Inherited);
    EXPECT_EQ(test.visibility(their_button), engine::NodeVisibility::Inherited);

    struct Case {
        bool mine;
    };
    // The third case repeats the first so that the own card is also seen regaining its look after
    // the opponent's turn. Two cases alone would leave the way back untested.
    for (Case c : {Case{true}, Case{false}, Case{true}}) {
        SCOPED_TRACE(c.mine);
        test.give_turn(c.mine ? test.me : test.them);
        test.frame();
        // The first argument says whether that card's player has the turn, the second whether the
        // card is the opponent's. With the turn at "me" this gives card_look(true, false) and
        // card_look(false, true), so one card is always active and the other idle.
        const CardLook mine = card_look(c.mine, false), theirs = card_look(!c.mine, true);
        EXPECT_EQ(test.world().get<engine::BackgroundColor>(my_card)->color, mine.background);
        EXPECT_EQ(test.world().get<engine::BorderColor>(my_card)->top, mine.border);
        EXPECT_EQ(test.world().get<engine::Outline>(my_card)->color, mine.outline);
        EXPECT_EQ(test.world().get<engine::Outline>(my_card)->width, engine::px(3.0f));
        EXPECT_EQ(test.world().get<engine::BackgroundColor>(their_card)->color, theirs.background);
        EXPECT_EQ(test.world().get<engine::BorderColor>(their_card)->bottom, theirs.border);
        EXPECT_EQ(test.visibility(my_label), c.mine ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden);
        EXPECT_EQ(test.visibility(their_label), c.mine ? engine::NodeVisibility::Hidden : engine::NodeVisibility::Inherited);
        EXPECT_EQ(test.visibility(my_button), c.mine ? engine::NodeVisibility::Inherited : engine::NodeVisibility::Hidden);
        // The opponent's button is hidden on both turns, unlike the own one, which comes back with
        // the local turn. It was shown only before the first turn, as checked above.
        EXPECT_EQ(test.visibility(their_button), engine::NodeVisibility::Hidden);
    }
    // The loop compares the cards with card_look itself and would follow any change made to it.
    // These two literal colours pin down what card_look returns.
    EXPECT_EQ(card_look(true, false).background, engine::Color::srgb(0.05f, 0.25f, 0.10f, 0.90f));
    EXPECT_EQ(card_look(true, true).outline, engine::Color::srgb(0.95f, 0.20f, 0.20f, 0.25f));
}

// Writes the Gold components directly and expects the text one frame later. The second amount is
// the largest 32-bit unsigned value, 4294967295, which a conversion through a signed 32-bit
// integer would show as -1.
TEST(PlayerIndicator, GoldTextFollowsEachPlayersGoldToTheLimit) {
    UiApp test;
    test.start_match();
    const engine::Entity my_gold = test.with_id<UiPlayerGold>("me");
    const engine::Entity their_gold = test.with_id<UiPlayerGold>("them");
    test.frame();
    EXPECT_EQ(test.world().get<engine::Text>(my_gold)->text, "500");
    test.world().get_mut<common::Gold>(test.me)->amount = 750;
    test.world().get_mut<common::Gold>(test.them)->amount = std::numeric_limits<std::uint32_t>::max();
    test.frame();
    EXPECT_EQ(test.world().get<engine::Text>(my_gold)->text, "750");
    EXPECT_EQ(test.world().get<engine::Text>(their_gold)->text, "4294967295");
}

// Carries raw server bytes through the parser, the message queue, the Gold component and finally
// the card text, to show at which stage each bad value stops.
TEST(PlayerIndicator, ServerGoldReachesTheCardsAndWhatNamesNobodyOrOverflowsChangesNothing) {
    UiApp test;
    test.start_match();
    // The system that moves gold messages into the players' Gold components is added by the test
    // itself; without it the rows below would have nothing to apply them.
    test.app.add_systems(engine::Update, three_d::set_player_gold);
    const engine::Entity my_gold = test.with_id<UiPlayerGold>("me");
    const engine::Entity their_gold = test.with_id<UiPlayerGold>("them");
    // The expected values are the state after the row, not the change it makes. Since the rows
    // share one match, "them" stays at 4294967295 from the first row on and the warning count
    // builds up.
    struct Row {
        const char* bytes;
        network::TakeStatus status;
        const char* mine;
        const char* theirs;
        std::size_t warnings;  // "no such player", so far
    };
    const Row rows[] = {
        {R"({"PlayerGold":["them",4294967295]})", network::TakeStatus::Message, "500", "4294967295", 0},
        {R"({"PlayerGold":["me",4294967296]})", network::TakeStatus::Dropped, "500", "4294967295", 0},
        {R"({"PlayerGold":["ghost",7]})", network::TakeStatus::Message, "500", "4294967295", 1},
        {R"({"PlayerGold":["Me",8]})", network::TakeStatus::Message, "500", "4294967295", 2},
        {R"({"PlayerGold":["me",0]})", network::TakeStatus::Message, "0", "4294967295", 2},
    };
    // Row two holds 4294967296, one above the 32-bit limit, so the parser drops it and "me" keeps
    // 500. Rows three and four parse well but name nobody, ids being compared with regard to case,
    // so each adds a warning. The last row shows that a valid message still works after those
    // failures, and that zero is an ordinary amount.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        // As the connection reads the server's bytes: a refused value never becomes a message.
        network::NetworkReadBuffer buffer;
        network::append_received(buffer, row.bytes);
        network::TakeResult taken = network::take_one_message(buffer);
        EXPECT_EQ(taken.status, row.status);
        // The response is optional and absent for a dropped value, so nothing is sent for that row
        // and both cards must stay as they were. Each row also has its own buffer, so no bytes are
        // left over for the next one.
        if (taken.response) test.send(std::move(*taken.response));
        test.frames(2);  // the board's gold, then the card's text
        EXPECT_EQ(test.world().get<engine::Text>(my_gold)->text, row.mine);
        EXPECT_EQ(test.world().get<engine::Text>(their_gold)->text, row.theirs);
        EXPECT_EQ(test.logs.count(engine::log::Level::Warn, "no such player"), row.warnings);
    }
    // Two warnings were logged by now, but one of them is about "Me". Matching the full sentence
    // with the name in it therefore gives 1.
    EXPECT_EQ(test.logs.count(engine::log::Level::Warn, "Skipping the gold of player ghost: no such player"), 1u);
}

struct PressCount {
    std::size_t count = 0;
};
// Adds one for each message that the reader has not yet handed out. A press reported once thus
// counts once, however many frames the button stays down.
void count_presses(engine::MessageReader<UiPlayerEvent> presses, engine::ResMut<PressCount> count) {
    for (const UiPlayerEvent& press : presses.read()) {
        (void)press;
        ++count->count;
    }
}

// Samples the outline over twenty frames to see the pulse, stops it by giving the local player a
// character, and then drives the button through hover, press and release.
TEST(PlayerIndicator, AddHeroButtonPulsesUntilTheFirstOwnCharacterAndEachPressIsOneMessage) {
    UiApp test;
    test.start_match();
    test.give_turn(test.me);
    engine::Entity button = engine::Entity::placeholder();
    for (engine::Entity e : entities_with<UiPlayerEvent>(test.world()))
        if (!test.world().get<common::Enemy>(e)) button = e;
    // The starting values lie outside the expected range on the wrong side, so the first sample
    // replaces both. At 0.1 s a frame, the loop covers two seconds of the pulse.
    float smallest = 100.0f, largest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        test.frame();
        const float width = test.world().get<engine::Outline>(button)->width.value;
        smallest = std::min(smallest, width);
        largest = std::max(largest, width);
    }
    EXPECT_GE(smallest, 2.0f);
    EXPECT_LE(largest, 6.0f);
    // The two bounds above would also accept a constant width of 4. Asking for a spread above 3,
    // out of the 4 possible between 2 and 6, shows that the outline really moves.
    EXPECT_GT(largest - smallest, 3.0f);
    // At time zero the pulse is at its middle width, halfway between 2 and 6.
    EXPECT_EQ(pulse_outline({}, 0.0f).width, engine::px(4.0f));

    test.spawn_character("me", false);
    test.frame();
    EXPECT_EQ(test.world().get<engine::Outline>(button)->width, engine::px(0.0f));

    // The counter's resource has to exist before the system that writes to it runs, so it is
    // created first. Counting begins only here, after the pulse has been sampled.
    test.world().init_resource<PressCount>();
    test.app.add_systems(engine::Update, count_presses);
    set_interaction(test.world(), button, engine::Interaction::Hovered);
    test.frame();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(button)->color, engine::Color::srgb(0.20f, 0.22f, 0.25f));
    // The button stays Pressed over both frames, and the count must still be 1: the message
    // belongs to the change into Pressed, not to the state. The second frame also gives the
    // counter time to read a message written after it ran in the first.
    set_interaction(test.world(), button, engine::Interaction::Pressed);
    test.frame();
    test.frame();
    EXPECT_EQ(test.world().resource<PressCount>().count, 1u);
    set_interaction(test.world(), button, engine::Interaction::None);
    test.frame();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(button)->color, engine::Color::srgb(0.13f, 0.14f, 0.16f));
}

// An empty optional means that no player was found for that side, which an empty string could not
// tell apart from a player with an empty id.
struct FoundSides {
    std::optional<std::string> local, enemy;
};
void find_sides(PlayerSides players, engine::ResMut<FoundSides> found) {
    if (auto local = find_player_by_side(players, true)) found->local = local->player.id;
    if (auto enemy = find_player_by_side(players, false)) found->enemy = enemy->player.id;
}

TEST(PlayerIndicator, FindsEachSide) {
    engine::App app;
    app.init_resource<FoundSides>();
    // Neither player is given the Enemy component. The search for the local side then has two
    // candidates and takes the first, "a", while the search for the opponent finds nobody.
    app.world().spawn(common::PlayerComponent{player_record("a", 0)});
    app.world().spawn(common::PlayerComponent{player_record("b", 1)});
    app.add_systems(engine::Update, find_sides);
    app.update();
    EXPECT_EQ(app.world().resource<FoundSides>().local, "a");  // without an opponent, the first player
    EXPECT_EQ(app.world().resource<FoundSides>().enemy, std::nullopt);
}

// Builds an army in which some characters must not count, starts the turn and works back from the
// duration: 60 seconds as a base, 15 for each ordinary character, and 5 for the one spawned with
// the extra true.
TEST(TurnTimer, DurationCountsTheLivingArmyOfThePlayerWhoseTurnBegins) {
    UiApp test;
    test.start_match();
    test.spawn_character("me", false);
    test.spawn_character("me", false);
    test.spawn_character("me", false, true);
    test.spawn_character("me", false, false, three_d::CharacterState::Dying);
    const engine::Entity removed = test.spawn_character("me", false);
    test.world().insert(removed, common::RemovedEntity{});
    for (int i = 0; i < 4; ++i) test.spawn_character("them", true);
    test.give_turn(test.me);
    test.frame();
    // The sum is 60 + 2 * 15 + 5 = 95. The dying character and the one marked RemovedEntity add
    // nothing; counting either as an ordinary one would give 110.
    EXPECT_EQ(test.world().resource<TurnTimer>().duration, 95.0f);
    const engine::Entity my_badge = test.with_id<UiTimerBadge>("me");
    const engine::Entity their_badge = test.with_id<UiTimerBadge>("them");
    // The frame has already used up a little time, but the number is rounded up, so the badge
    // still shows the full 95. It is white because more than 15 seconds remain.
    EXPECT_EQ(text_under(test.world(), my_badge), "95");
    EXPECT_EQ(test.world().get<engine::BorderColor>(my_badge)->top, engine::Color::white());
    EXPECT_EQ(test.visibility(my_badge), engine::NodeVisibility::Inherited);
    EXPECT_EQ(test.visibility(their_badge), engine::NodeVisibility::Hidden);

    // A character made during the turn waits for the next one.
    test.spawn_character("me", false);
    test.frames(3);
    EXPECT_EQ(test.world().resource<TurnTimer>().duration, 95.0f);

    test.give_turn(test.them);
    test.frame();
    // Only the army of the player whose turn begins is counted: four ordinary characters make 60 +
    // 60 = 120, with no share from the local player's army.
    EXPECT_EQ(test.world().resource<TurnTimer>().duration, 60.0f + 4 * 15.0f);
    EXPECT_EQ(test.visibility(my_badge), engine::NodeVisibility::Hidden);
    EXPECT_EQ(test.visibility(their_badge), engine::NodeVisibility::Inherited);
    EXPECT_EQ(text_under(test.world(), their_badge), "120");
}

// Checks the pure functions behind the badge at their limits: number, colour and resting scale
// first, then how the shake builds up over successive calls.
TEST(TurnTimer, NumberColourAndShakeByRemainingTime) {
    struct Case {
        float remaining;
        std::int32_t number;
        engine::Color color;
        float scale;  // at shake time 0
    };
    const engine::Color white = engine::Color::white();
    // The limits belong to the calmer side: 15.0 is still white and 5.0 still amber, while 14.99
    // and 4.99 have moved on. The number is rounded up and held at zero, so 0.3 shows 1 and -40
    // shows 0. NaN gives 0 in white at normal size, rather than an alarm.
    for (Case c : {Case{95.0f, 95, white, 1.0f}, Case{15.0f, 15, white, 1.0f}, Case{14.99f, 15, timer_amber, 1.05f},
                   Case{5.0f, 5, timer_amber, 1.05f}, Case{4.99f, 5, timer_red, 1.15f}, Case{0.3f, 1, timer_red, 1.15f},
                   Case{-0.3f, 0, timer_red, 1.15f}, Case{-40.0f, 0, timer_red, 1.15f},
                   Case{std::nanf(""), 0, white, 1.0f}}) {
        SCOPED_TRACE(c.remaining);
        EXPECT_EQ(timer_number(c.remaining), c.number);
        EXPECT_EQ(timer_color(c.remaining), c.color);
        float shake_time = 0.0f;
        EXPECT_FLOAT_EQ(timer_shake(c.remaining, 0.0f, shake_time).scale, c.scale);
    }
    // A float beyond the integer's range must be clamped before it is converted, as the conversion
    // itself would be undefined behaviour in C++.
    EXPECT_EQ(timer_number(1e20f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(turn_duration_secs(0, 0), 60.0f);

    // The shake grows its own time while warned, and drops it once calm again.
    float shake_time = 0.0f;
    // The shake time is passed by reference and grows by the 0.1 s step before it is used, hence
    // sin(9 * 0.1) = sin(0.9) at the gentle speed.
    const TimerShake gentle = timer_shake(10.0f, 0.1f, shake_time);
    EXPECT_FLOAT_EQ(gentle.rotation_radians, 0.22439948f * std::sin(0.9f));
    // The shake time carries over from the gentle call, so it is now 0.2 and the angle is sin(24 *
    // 0.2) = sin(4.8). Moving into the red stage changes speed and amplitude but does not restart
    // the clock; the scale grows from 1.15 by up to 0.1.
    const TimerShake strong = timer_shake(2.0f, 0.1f, shake_time);
    EXPECT_FLOAT_EQ(strong.rotation_radians, 0.44879895f * std::sin(24.0f * 0.2f));
    EXPECT_FLOAT_EQ(strong.scale, 1.15f + 0.1f * std::abs(std::sin(4.8f)));
    // Twenty seconds is outside the warning range, so the rotation is zero and the stored time is
    // cleared. The next warning then starts from rest.
    EXPECT_EQ(timer_shake(20.0f, 0.1f, shake_time).rotation_radians, 0.0f);
    EXPECT_EQ(shake_time, 0.0f);
}

TEST(TurnTimer, BadgeShakesNearTheEndAndStaysAtZero) {
    UiApp test;
    test.start_match();
    test.give_turn(test.me);
    test.frame();
    // Elapsed is moved forward only once the frame above has begun the turn. With a duration of
    // 60, two more frames of 0.1 s leave 2.8 seconds, which rounds up to 3 and falls in the red
    // stage.
    test.world().resource_mut<TurnTimer>()->elapsed = 57.0f;
    test.frames(2);
    const engine::Entity badge = test.with_id<UiTimerBadge>("me");
    EXPECT_EQ(text_under(test.world(), badge), "3");
    EXPECT_EQ(test.world().get<engine::BorderColor>(badge)->top, timer_red);
    // The red stage scales by at least 1.15 at every moment of the shake, so a bound just under it
    // holds whatever the phase and leaves room for rounding.
    EXPECT_GT(test.world().get<engine::UiTransform>(badge)->scale.x, 1.14f);
    // This puts elapsed 40 seconds past the duration. The client must hold the badge at 0 and not
    // show a negative number while the turn has not been ended.
    test.world().resource_mut<TurnTimer>()->elapsed = 100.0f;
    test.frame();
    EXPECT_EQ(text_under(test.world(), badge), "0");
    EXPECT_EQ(test.world().get<engine::NodeVisibility>(badge) != nullptr, true);
}

// Joins the texts of the sections in child order, with " / " between them, and skips a section
// without text so that it leaves no empty separator behind.
std::string section_texts(UiApp& test) {
    std::string shown;
    for (engine::Entity section : test.children(test.only<UiGoldSections>())) {
        const std::string texts = text_under(test.world(), section);
        if (!texts.empty()) shown += (shown.empty() ? "" : " / ") + texts;
    }
    return shown;
}

// Walks through six turns and compares the forecast and everything shown from it. When a turn
// starts, its player collects the gain, and that player's next gain drops by 200, but not below
// 200; the other player's stays the same.
TEST(GoldForecast, WorkedExampleTurnByTurn) {
    UiApp test;
    test.start_match();
    const engine::Entity button = test.only<UiGoldForecastButton>();
    struct Step {
        const char* next_player;  // nullptr: the match's start
        GoldForecast forecast;
        std::uint32_t you_turn, enemy_turn;
        engine::FlexDirection direction;  // reversed: Enemy first
    };
    const engine::FlexDirection enemy_first = engine::FlexDirection::RowReverse, you_first = engine::FlexDirection::Row;
    // Turn 2 belongs to "them", so the enemy's next gain falls from 500 to 300 while the local one
    // stays 500. Turn 3 does the same for "me". On turn 4 the enemy's 300 would fall to 100 and is
    // held at 200.
    for (const Step& step : {Step{nullptr, {1, 500, 500, true}, 3, 2, enemy_first},
                             Step{"them", {2, 500, 300, false}, 3, 4, you_first},
                             Step{"me", {3, 300, 300, true}, 5, 4, enemy_first},
                             Step{"them", {4, 300, 200, false}, 5, 6, you_first},
                             Step{"me", {5, 200, 200, true}, 7, 6, enemy_first},
                             Step{"them", {6, 200, 200, false}, 7, 8, you_first}}) {
        SCOPED_TRACE(step.forecast.turn);
        if (step.next_player) {
            test.end_turn(step.next_player);
            test.frame();
        }
        EXPECT_EQ(*test.world().get<GoldForecast>(button), step.forecast);
        // The player on turn has just collected and waits two turns, the other waits one. On turn
        // 1 with "me" playing, that gives turn 3 for the local player and turn 2 for the enemy.
        EXPECT_EQ(next_gain_turn(step.forecast, true), step.you_turn);
        EXPECT_EQ(next_gain_turn(step.forecast, false), step.enemy_turn);
        // Whoever collects sooner is displayed first. The children stay in place and the row
        // direction is reversed when that is the enemy, as on the odd turns here.
        EXPECT_EQ(test.world().get<engine::Node>(test.only<UiGoldSections>())->flex_direction, step.direction);
        EXPECT_EQ(test.world().get<engine::Text>(test.only<UiTurnCounter>())->text, std::to_string(step.forecast.turn));
        // Each side has its own entity for the turn and for the gain, told apart by the local
        // flag. The turn is a value put into a translated text, while the gain is plain text that
        // needs no translation.
        for (engine::Entity e : entities_with<UiGoldNextTurn>(test.world())) {
            const bool you = test.world().get<UiGoldNextTurn>(e)->local;
            EXPECT_EQ(test.world().get<common::LocalizedText>(e)->value,
                      std::to_string(you ? step.you_turn : step.enemy_turn));
        }
        for (engine::Entity e : entities_with<UiGoldNextGain>(test.world())) {
            const bool you = test.world().get<UiGoldNextGain>(e)->local;
            EXPECT_EQ(test.world().get<engine::Text>(e)->text,
                      gain_text(you ? step.forecast.local_next_gain : step.forecast.enemy_next_gain));
        }
    }
    // After turn 6 both gains are down at the minimum of 200. The string follows child order, so
    // the local side would come first here even on a turn where the row is drawn in reverse.
    EXPECT_EQ(section_texts(test), "YOU|Turn 7|+200 / ENEMY|Turn 8|+200");
}

TEST(GoldForecast, OpponentFirstAndMessagesThatNameNobody) {
    UiApp test;
    test.start_match(1, 0);
    const engine::Entity button = test.only<UiGoldForecastButton>();
    EXPECT_EQ(*test.world().get<GoldForecast>(button), (GoldForecast{1, 500, 500, false}));
    EXPECT_EQ(test.world().get<engine::Node>(test.only<UiGoldSections>())->flex_direction, engine::FlexDirection::Row);
    EXPECT_EQ(next_gain_turn(*test.world().get<GoldForecast>(button), true), 2u);

    // Two turn ends in one frame, the second naming no player: the opponent's.
    test.end_turn("me");
    test.end_turn("nobody");
    test.frame();
    // The first message begins turn 2 for "me" and lowers the local gain to 300. The second begins
    // turn 3, and its unknown name counts as the opponent, so the enemy gain falls to 300 too and
    // the local flag is false.
    EXPECT_EQ(*test.world().get<GoldForecast>(button), (GoldForecast{3, 300, 300, false}));
    EXPECT_EQ(test.world().get<engine::Text>(test.only<UiTurnCounter>())->text, "3");

    // A frame without turn ends writes nothing.
    const engine::Entity gain = entities_with<UiGoldNextGain>(test.world())[0];
    engine::Text before = *test.world().get<engine::Text>(gain);
    // The overwritten text acts as a marker: it survives the next frame only if the update leaves
    // the text alone when no turn has ended.
    test.world().get_mut<engine::Text>(gain)->text = "touched";
    test.frame();
    EXPECT_EQ(test.world().get<engine::Text>(gain)->text, "touched");
    (void)before;
}

// The rule is gain minus 200, with 200 as the lowest result. The amounts are unsigned, so
// subtracting first from 0 would wrap round to 4294967096; the small cases guard against that, and
// 400 and 401 lie on either side of the floor.
TEST(GoldForecast, GainDecaysTo200AndNeverBelow) {
    struct Case {
        std::uint32_t gain, next;
    };
    for (Case c : {Case{0, 200}, Case{150, 200}, Case{200, 200}, Case{400, 200}, Case{401, 201}, Case{500, 300},
                   Case{std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max() - 200}}) {
        EXPECT_EQ(next_gold_gain(c.gain), c.next) << c.gain;
    }
    EXPECT_EQ(gain_text(std::numeric_limits<std::uint32_t>::max()), "+4294967295");
}

// Projects ten rows beginning with the turn after the current one. Players alternate, and each
// side's gain decays only when that side has collected.
TEST(GoldIncomePopup, ProjectsTenTurnsFromTheForecast) {
    using Row = GoldIncomeRow;
    const std::array<Row, 10> local_playing = project_gold_income({1, 500, 500, true});
    EXPECT_EQ(local_playing, (std::array<Row, 10>{Row{2, 500, false}, Row{3, 500, true}, Row{4, 300, false},
                                                  Row{5, 300, true}, Row{6, 200, false}, Row{7, 200, true},
                                                  Row{8, 200, false}, Row{9, 200, true}, Row{10, 200, false},
                                                  Row{11, 200, true}}));
    // The local player is next, on turn 5, with 150: a gain below the minimum is shown as given
    // before the rule lifts it to 200. The enemy collects 900, 700, 500, 300 and then 200 on turns
    // 6, 8, 10, 12 and 14, which is why the last row reads 200.
    const std::array<Row, 10> enemy_playing = project_gold_income({4, 150, 900, false});
    EXPECT_EQ(enemy_playing[0], (Row{5, 150, true}));  // shown once as it is, then 200
    EXPECT_EQ(enemy_playing[1], (Row{6, 900, false}));
    EXPECT_EQ(enemy_playing[2], (Row{7, 200, true}));
    EXPECT_EQ(enemy_playing[9], (Row{14, 200, false}));
}

TEST(GoldIncomePopup, OpensOnceClosesByItsButtonsOrATurnEnd) {
    UiApp test;
    test.start_match();
    const engine::Entity button = test.only<UiGoldForecastButton>();
    set_interaction(test.world(), button, engine::Interaction::Hovered);
    test.frame();
    EXPECT_EQ(test.world().get<engine::BorderColor>(button)->top, engine::Color::srgb(1.0f, 0.85f, 0.35f, 1.0f));
    test.press(button);
    const engine::Entity popup = test.only<UiGoldForecastPopup>();
    // The popup's index has to stay above that of the turn banner, 90, so that a banner does not
    // cover it.
    EXPECT_EQ(test.world().get<engine::GlobalZIndex>(popup)->value, 200);
    const std::string texts = text_under(test.world(), popup);
    // Cutting the text where turn 4 begins keeps the comparison to the heading and the first two
    // rows; the end of the list is checked separately below.
    EXPECT_EQ(texts.substr(0, texts.find("|Turn 4")),
              "GOLD INCOME|Gold gained at the start of each turn|Turn 2|Enemy|+500|Turn 3|You|+500");
    EXPECT_NE(texts.find("Turn 11|You|+200|Close"), std::string::npos) << texts;
    // Pressing the button again while the popup is open must neither close it nor add a second
    // one.
    test.press(button);
    test.only<UiGoldForecastPopup>();

    // The popup's root entity is itself pressable, being the backdrop around the panel, and a
    // press on it closes the popup.
    test.press(popup);
    EXPECT_TRUE(entities_with<UiGoldForecastPopup>(test.world()).empty());

    test.press(button);
    test.only<UiGoldForecastPopup>();
    test.press(entities_with<UiGoldForecastClose>(test.world()).back());
    EXPECT_TRUE(entities_with<UiGoldForecastPopup>(test.world()).empty());

    // A turn end closes the open popup, whose rows would otherwise be out of date. Opened again on
    // turn 2, it begins at turn 3 with the local 500, followed by the enemy's gain, by then
    // reduced to 300.
    test.press(button);
    test.end_turn("them");
    test.frame();
    EXPECT_TRUE(entities_with<UiGoldForecastPopup>(test.world()).empty());
    test.press(button);
    EXPECT_NE(text_under(test.world(), test.only<UiGoldForecastPopup>()).find("Turn 3|You|+500|Turn 4|Enemy|+300"),
              std::string::npos);
}

// Through the interface's own pointer handling: the panel blocks a press from the backdrop behind it.
TEST(GoldIncomePopup, APressInsideThePanelIsNotAPressOnTheBackdrop) {
    UiApp test;
    test.app.add_plugin(engine::UiPlugin{});
    // The layout needs a window size before it can place anything, so this is set ahead of the
    // match and of any position read from a ComputedNode.
    test.world().resource<engine::UiWindow>() = engine::UiWindow{{1280.0f, 720.0f}, 1.0f};
    test.start_match();
    // A click takes three frames: the pointer arrives with the button up, goes down with the
    // just-pressed flag set, and is let go. Ending on release makes the next click a new press
    // instead of a held one.
    const auto click = [&](glm::vec2 point) {
        for (auto [pressed, just] : {std::pair{false, false}, std::pair{true, true}, std::pair{false, false}}) {
            test.world().resource<engine::UiPointerInput>() = engine::UiPointerInput{point, pressed, just};
            test.frame();
        }
    };
    // The position of a computed node is its top left corner, so half the size is added to reach
    // the middle. It is read at the time of the call, after layout has run.
    const auto centre = [&](engine::Entity node) {
        const engine::ComputedNode& computed = *test.world().get<engine::ComputedNode>(node);
        return computed.position + computed.size * 0.5f;
    };
    click(centre(test.only<UiGoldForecastButton>()));
    const engine::Entity popup = test.only<UiGoldForecastPopup>();
    // Gives the newly made popup one more frame to be laid out before its panel is measured.
    test.frame();
    const engine::Entity panel = test.children(popup)[0];
    const engine::ComputedNode& box = *test.world().get<engine::ComputedNode>(panel);
    // Inside its padding, clear of the rows and the Close button.
    click(box.position + glm::vec2(8.0f, 8.0f));
    EXPECT_EQ(entities_with<UiGoldForecastPopup>(test.world()).size(), 1u) << "a press inside the panel closed it";
    // This point is 20 to the left of the panel at half its height, so it meets the backdrop and
    // closes the popup. Together with the press above, it shows that the panel is what holds a
    // press back.
    click(box.position + glm::vec2(-20.0f, box.size.y * 0.5f));
    EXPECT_TRUE(entities_with<UiGoldForecastPopup>(test.world()).empty()) << "a press beside the panel kept it";
}

TEST(EndTurn, ShownOnlyOnTheLocalTurnWithACharacterOnTheBoard) {
    UiApp test;
    test.start_match();
    const engine::Entity button = test.only<UiEndTurnEvent>();
    EXPECT_EQ(text_under(test.world(), button), "End turn");
    struct Step {
        const char* what;
        std::function<void()> change;
        engine::NodeVisibility expected;
    };
    // Declared ahead of the table because the lambdas capture it by reference: the fourth step
    // stores the character here and the last one despawns it.
    engine::Entity mine = engine::Entity::placeholder();
    // The steps build on each other and must stay in this order. The button needs both conditions
    // at once, so each is seen absent while the other holds: own turn without a character, and an
    // own character on the opponent's turn.
    const std::vector<Step> steps = {
        {"no turn yet", [] {}, engine::NodeVisibility::Hidden},
        {"own turn, no character", [&] { test.give_turn(test.me); }, engine::NodeVisibility::Hidden},
        {"an opponent's character", [&] { test.spawn_character("them", true); }, engine::NodeVisibility::Hidden},
        {"own character", [&] { mine = test.spawn_character("me", false); }, engine::NodeVisibility::Visible},
        {"opponent's turn", [&] { test.give_turn(test.them); }, engine::NodeVisibility::Hidden},
        {"own turn again", [&] { test.give_turn(test.me); }, engine::NodeVisibility::Visible},
        {"last own character gone", [&] { test.world().despawn(mine); }, engine::NodeVisibility::Hidden},
    };
    for (const Step& step : steps) {
        step.change();
        test.frame();
        EXPECT_EQ(test.visibility(button), step.expected) << step.what;
    }
}

TEST(EndTurn, EachPressSendsTheRequestAndChangesNothingOnScreen) {
    UiApp test;
    test.start_match();
    test.give_turn(test.me);
    test.spawn_character("me", false);
    const engine::Entity button = test.only<UiEndTurnEvent>();
    // Both presses must send a request. Nothing disables the button after the first one, as the
    // client waits for the server to end the turn.
    test.press(button);
    test.press(button);
    // Not connected here: the connection logs each request it cannot send.
    EXPECT_EQ(test.logs.count(engine::log::Level::Error, "No stream available to send request"), 2u);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(button)->color, engine::Color::srgb(0.20f, 0.22f, 0.25f));
    // The button stays visible because the press itself does not change whose turn it is.
    EXPECT_EQ(test.visibility(button), engine::NodeVisibility::Visible);
    set_interaction(test.world(), button, engine::Interaction::None);
    test.frame();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(button)->color, engine::Color::srgb(0.13f, 0.14f, 0.16f));
}

// Tests the menu's three controls: the cogwheel switches between open and closed, Settings keeps a
// single panel however often it is pressed, and Surrender sends on each press.
TEST(ParametersMenu, CogwheelTogglesSettingsReplacesAndSurrenderSends) {
    UiApp test;
    test.start_match();
    const engine::Entity menu = test.only<UiParameterContainer>();
    engine::Entity cogwheel = engine::Entity::placeholder(), settings = cogwheel, surrender = cogwheel;
    // The three controls share one component and are told apart by its value. This has to be done
    // before the first press: the cogwheel is recognised by closed, and once it reads open it
    // would fall through to the last branch and be taken for Surrender.
    for (engine::Entity e : entities_with<UiParameterEvent>(test.world())) {
        const std::uint8_t value = test.world().get<UiParameterEvent>(e)->value;
        (value == UiParameterEvent::closed ? cogwheel : value == UiParameterEvent::settings ? settings : surrender) = e;
    }
    EXPECT_EQ(text_under(test.world(), menu), "Settings|Surrender");
    EXPECT_EQ(test.visibility(menu), engine::NodeVisibility::Hidden);
    // After each press the menu's visibility and the cogwheel's value must agree. The third press
    // shows that the menu opens again after being closed.
    for (auto [shown, value] : {std::pair{engine::NodeVisibility::Visible, UiParameterEvent::open},
                                std::pair{engine::NodeVisibility::Hidden, UiParameterEvent::closed},
                                std::pair{engine::NodeVisibility::Visible, UiParameterEvent::open}}) {
        test.press(cogwheel);
        EXPECT_EQ(test.visibility(menu), shown);
        EXPECT_EQ(test.world().get<UiParameterEvent>(cogwheel)->value, value);
    }
    // The second press leaves one settings panel, not two, and the menu stays open behind it.
    test.press(settings);
    test.press(settings);
    EXPECT_EQ(entities_with<common::SettingsPanel>(test.world()).size(), 1u);
    EXPECT_EQ(test.visibility(menu), engine::NodeVisibility::Visible);
    test.press(surrender);
    test.press(surrender);
    EXPECT_EQ(test.logs.count(engine::log::Level::Error, "No stream available to send request"), 2u);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(surrender)->color, engine::Color::srgb(0.20f, 0.22f, 0.25f));
}

TEST(BattleInterfaceFrame, SpeaksFrench) {
    UiApp test;
    // The language is chosen before the match starts, so the frame is built with French already in
    // force.
    test.world().resource_mut<common::SettingsResource>()->language = common::Language::French;
    test.start_match();
    test.give_turn(test.me);
    test.frame();
    EXPECT_EQ(text_under(test.world(), test.only<UiEndTurnEvent>()), "Fin du tour");
    EXPECT_EQ(text_under(test.world(), test.only<UiParameterContainer>()), "Paramètres|Abandonner");
    EXPECT_EQ(text_under(test.world(), test.only<YourTurnBanner>()), "VOTRE TOUR");
    // The text follows child order, local side first, although on turn 1 the enemy collects sooner
    // and is drawn first. That is why turn 3 stands before turn 2.
    EXPECT_EQ(text_under(test.world(), test.only<UiGoldForecastButton>()),
              "TOUR|1|VOUS|Tour 3|+500|ADVERSAIRE|Tour 2|+500");
    test.press(test.only<UiGoldForecastButton>());
    const std::string popup = text_under(test.world(), test.only<UiGoldForecastPopup>());
    EXPECT_EQ(popup.substr(0, popup.find("|Tour 4")),
              "REVENU D'OR|Or gagné au début de chaque tour|Tour 2|Adversaire|+500|Tour 3|Vous|+500");
    EXPECT_TRUE(popup.ends_with("|Fermer")) << popup;
}

// Every text the battle's panels show, in both languages, as the localization renders it.
TEST(BattleInterfaceTexts, EveryPanelTextInBothLanguages) {
    struct Row {
        common::LocalizedText text;
        const char* english;
        const char* french;
    };
    using T = common::LocalizedText;
    // Each row pairs a key with its rendering in both languages. English is looked up as well, as
    // LongShot shows by becoming "Long Shot". The value replaces {value} inside the translated
    // sentence, so French can put its own space before the colon, and uppercase applies to the
    // translated word.
    const Row rows[] = {
        {T{.key = "TURN"}, "TURN", "TOUR"},                                                  // turn counter
        {T{.key = "Turn {value}", .value = "3"}, "Turn 3", "Tour 3"},                         // forecast, popup rows
        {T{.key = "You", .uppercase = true}, "YOU", "VOUS"},                                   // forecast sides
        {T{.key = "Enemy", .uppercase = true}, "ENEMY", "ADVERSAIRE"},
        {T{.key = "You"}, "You", "Vous"},                                                      // popup rows
        {T{.key = "Enemy"}, "Enemy", "Adversaire"},
        {T{.key = "Gold income", .uppercase = true}, "GOLD INCOME", "REVENU D'OR"},            // popup
        {T{.key = "Gold gained at the start of each turn"}, "Gold gained at the start of each turn",
         "Or gagné au début de chaque tour"},
        {T{.key = "Close"}, "Close", "Fermer"},                                                // popup, add-hero panel
        {T{.key = "End turn"}, "End turn", "Fin du tour"},
        {T{.key = "Settings"}, "Settings", "Paramètres"},                                      // parameters menu
        {T{.key = "Surrender"}, "Surrender", "Abandonner"},
        {T{.key = "PLAYING"}, "PLAYING", "EN JEU"},                                            // player cards
        {T{.key = "YOUR TURN"}, "YOUR TURN", "VOTRE TOUR"},                                    // turn banner
        {T{.key = "ENEMY TURN"}, "ENEMY TURN", "TOUR ADVERSE"},
        {T{.key = "Health: {value}", .value = "37 / 50"}, "Health: 37 / 50", "Vie : 37 / 50"}, // hover popup
        {T{.key = "Reach: {value}", .value = "1 - 4"}, "Reach: 1 - 4", "Portée : 1 - 4"},     // ability tooltip
        {T{.key = "LongShot"}, "Long Shot", "Tir lointain"},                                   // ability bar
        {T{.key = "Casted in line"}, "Casted in line", "Lancement en ligne"},
        {T{.key = "{value}\n\nActive effects", .value = "PA 6"}, "PA 6\n\nActive effects", "PA 6\n\nEffets actifs"},
        {T{.key = "{value}\n\nNo active effect", .value = "PA 6"}, "PA 6\n\nNo active effect",
         "PA 6\n\nAucun effet actif"},                                                       // effects tooltip
        {T{.key = "Health"}, "Health", "Vie"},                                                 // add-hero cards
        {T{.key = "Power"}, "Power", "Puissance"},
        {T{.key = "Healing"}, "Healing", "Soin"},
        {T{.key = "Resistance"}, "Resistance", "Résistance"},
        {T{.key = "Blocking"}, "Blocking", "Blocage"},
        {T{.key = "Dodge"}, "Dodge", "Esquive"},
        {T{.key = "Invocation"}, "Invocation", "Invocation"},
        {common::make_localized_text("Gain 50").second, "Gain 50", "Gagne 50"},              // effect lines
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.english);
        EXPECT_EQ(common::render_localized_text(row.text, common::Language::English), row.english);
        EXPECT_EQ(common::render_localized_text(row.text, common::Language::French), row.french);
    }
}

// Below four frames a second the engine cuts each frame's step to 250 ms; the turn keeps the wall clock.
TEST(TurnTimer, CountsTheWallClockOnSlowFrames) {
    UiApp test;
    test.start_match();
    // Each frame now lasts one second, four times the engine's cap. The step is changed after the
    // match has started, so it applies to the turn being measured.
    test.app.insert_resource(engine::TimeUpdateStrategy::manual(std::chrono::seconds(1)));
    test.give_turn(test.me);
    test.frames(12);
    // Twelve frames of one second must count as 12. Adding up the capped game step of 0.25 s would
    // give 3, and the badge would show 57 instead of 48.
    EXPECT_NEAR(test.world().resource<TurnTimer>().elapsed, 12.0f, 1e-3f);
    EXPECT_EQ(text_under(test.world(), test.with_id<UiTimerBadge>("me")), "48");
    EXPECT_FLOAT_EQ(test.world().resource<engine::Time>().delta_secs(), 0.25f) << "the game clock keeps its cap";
}

TEST(YourTurnBanner, TextSlidesInDriftsAndLeaves) {
    struct Case {
        float elapsed, left;
    };
    // The text eases in from -100 to 0 during the first 0.36 s, drifts evenly to 6 by 0.792 s and
    // speeds out to 110 at 1.2 s. Halfway in, at 0.18 s, -100 * 0.5 cubed is -12.5; halfway out,
    // at 0.996 s, it has covered 0.5 cubed, or 0.125, of the last 104.
    for (Case c : {Case{0.0f, -100.0f}, Case{0.18f, -12.5f}, Case{0.36f, 0.0f}, Case{0.576f, 3.0f}, Case{0.792f, 6.0f},
                   Case{0.996f, 6.0f + 104.0f * 0.125f}, Case{1.2f, 110.0f}}) {
        EXPECT_NEAR(banner_text_left_percent(c.elapsed / your_turn_banner_secs), c.left, 1e-3f) << c.elapsed;
    }
}

TEST(YourTurnBanner, EachTurnStartShowsItsSideAndCutsThePreviousShort) {
    UiApp test;
    test.start_match();
    // The banner is looked up anew on every call because each turn start replaces the entity; a
    // stored one would point at the banner of the previous turn.
    auto banner = [&] { return test.only<YourTurnBanner>(); };
    // Follows the banner's handle into the asset store and returns a copy. In its parameters, x is
    // the share of the 1.2 s that has passed and z the side, 0 for the local player and 1 for the
    // opponent.
    auto material = [&] {
        return *test.world().resource<engine::Assets<YourTurnMaterial>>().get(test.world().get<YourTurnBanner>(banner())->material);
    };
    test.give_turn(test.me);
    test.frame();
    EXPECT_EQ(text_under(test.world(), banner()), "YOUR TURN");
    EXPECT_EQ(test.world().get<engine::GlobalZIndex>(banner())->value, 90);
    EXPECT_EQ(material().params.z, 0.0f);
    const engine::Entity text = test.children(test.only<YourTurnBannerText>())[0];
    EXPECT_EQ(test.world().get<engine::Text>(text)->shadow->color, engine::Color::srgb(0.25f, 0.85f, 0.25f, 0.9f));
    test.frames(3);  // 0.4 s in: drifting
    EXPECT_NEAR(material().params.x, 0.4f / 1.2f, 1e-4f);
    EXPECT_NEAR(test.world().get<engine::Node>(test.only<YourTurnBannerText>())->left.value,
                banner_text_left_percent(0.4f / 1.2f), 1e-3f);

    // Kept so that its end can be checked: the opponent's turn begins while this banner is only
    // 0.4 s old, and it must be gone at once instead of running beside the new one.
    const engine::Entity first = banner();
    test.give_turn(test.them);
    test.frame();
    EXPECT_FALSE(test.world().is_alive(first));
    EXPECT_EQ(text_under(test.world(), banner()), "ENEMY TURN");
    EXPECT_EQ(material().params.z, 1.0f);
    // The new banner has its own clock, which shows one frame of 0.1 s and nothing carried over
    // from the banner it replaced.
    EXPECT_NEAR(test.world().get<YourTurnBanner>(banner())->elapsed, 0.1f, 1e-5f);
    test.frames(10);  // 1.1 s
    test.only<YourTurnBanner>();
    // Two frames bring the banner to 1.3 s, clear of the 1.2 s limit. Stopping at exactly 1.2
    // would leave the result to the rounding of twelve added steps.
    test.frames(2);  // past 1.2 s
    EXPECT_TRUE(entities_with<YourTurnBanner>(test.world()).empty());
}

}  // namespace
}  // namespace velmorin::ui_testing
