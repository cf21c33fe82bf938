// The hero panels' rules, as tables: list order, health shares, the effects
// tooltip's stats line and filter, the ability bar, the scroll region, the
// summon cooldowns and the add-hero cards.
#include "game_state/common/list_scroll.hpp"
#include "game_state/playing/ui/add_hero.hpp"
#include "game_state/playing/ui/character_ability.hpp"
#include "game_state/playing/ui/character_effects_tooltip.hpp"
#include "game_state/playing/ui/character_hover_info.hpp"
#include "game_state/playing/ui/character_list.hpp"
#include "game_state/playing/ui/character_stats.hpp"
#include "game_state/playing/ui/ui_component/character_health_bar.hpp"
#include "game_state/playing/ui/ui_component/panel_style.hpp"
#include "rules/abilities.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmorin::game_state::playing::ui {
namespace {

using engine::Entity;
using namespace ui_component::panel_style;

// Each test calls the panels' free functions with hand-built values, without an app, a world or a
// renderer, so a failure points at a rule and not at drawing. Stateless rules are mostly run
// through tables of input and expected result. The list order, the press check and the summon
// cooldowns keep their state in an object that successive calls share, so the statements in those
// tests build on one another and cannot be reordered freely. Entities are made from bare bits here
// and serve only as keys.
Entity entity(std::uint32_t index) { return Entity::from_bits(index); }

// The order object has to outlive the rebuilds: it remembers the number each entity was given, and
// a side is listed from the highest number to the lowest. Newcomers are numbered in the order they
// were collected, which is why {a, b, c} comes back reversed.
TEST(HeroListOrder, NewestFirstAcrossRebuildsAndSides) {
    character_list::CharacterListOrder order;
    const Entity a = entity(1), b = entity(2), c = entity(3), d = entity(4);
    // First rebuild: all new, the last collected first; the first shown gets the largest number.
    EXPECT_EQ(character_list::order_side(order, {a, b, c}), (std::vector<Entity>{c, b, a}));
    EXPECT_EQ(order.numbers.at(a), 1u);
    EXPECT_EQ(order.numbers.at(b), 2u);
    EXPECT_EQ(order.numbers.at(c), 3u);
    // Next rebuild: the new one first, the others where they were.
    EXPECT_EQ(character_list::order_side(order, {a, b, c, d}), (std::vector<Entity>{d, c, b, a}));
    EXPECT_EQ(order.numbers.at(d), 4u);
    // The other side's newcomer is numbered above everything handed out so far.
    const Entity e = entity(5);
    EXPECT_EQ(character_list::order_side(order, {e}), (std::vector<Entity>{e}));
    EXPECT_EQ(order.numbers.at(e), 5u);
    // Collection order does not matter once numbered; a rebuild with nothing new hands out nothing.
    EXPECT_EQ(character_list::order_side(order, {b, d, a, c}), (std::vector<Entity>{d, c, b, a}));
    // The call with e alone did not drop the numbers of a to d. Had it done so, they would have
    // counted as new in the last rebuild and come back as c, a, d, b.
    EXPECT_EQ(order.numbers.size(), 5u);
}

// Three rules decide: an entity without a number goes before one with a number, of two numbered
// ones the higher number goes first, and of two without a number the one collected later goes
// first.
TEST(HeroListOrder, ComparisonIsAStrictOrder) {
    character_list::CharacterListOrder order;
    order.numbers[entity(1)] = 7;
    order.numbers[entity(2)] = 3;
    // The second value is the position in the collection. Here the higher number has the earlier
    // position, so a comparison by position alone would put these two the wrong way round.
    const character_list::ListedCharacter numbered_high{entity(1), 0}, numbered_low{entity(2), 1};
    const character_list::ListedCharacter fresh_early{entity(3), 2}, fresh_late{entity(4), 3};
    struct Case {
        character_list::ListedCharacter a, b;
        bool less;
    };
    // Each pair appears in both directions, and two entries are compared with themselves. A sort
    // needs exactly one direction to be true and an entry never to be less than itself; otherwise
    // its behaviour is undefined.
    const Case cases[] = {
        {fresh_early, numbered_high, true},  {numbered_high, fresh_early, false}, {fresh_late, fresh_early, true},
        {fresh_early, fresh_late, false},    {numbered_high, numbered_low, true}, {numbered_low, numbered_high, false},
        {numbered_low, numbered_low, false}, {fresh_late, fresh_late, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(character_list::character_list_order_is_less(order, c.a, c.b), c.less)
            << c.a.entity.to_bits() << " before " << c.b.entity.to_bits();
}

// 37 of 120 is 30.8 and becomes 30. A maximum of zero or less gives 0 instead of a division, and
// negative health is clamped. The last case needs a product wider than 32 bits, as 2147483647
// times 100 would overflow before the division.
TEST(HeroPanelHealth, PercentageTruncatesAndNeverGoesBelowZero) {
    struct Case {
        std::int32_t current, maximum, percent;
    };
    const Case cases[] = {{37, 120, 30}, {120, 120, 100}, {0, 50, 0},       {-15, 100, 0},
                          {1, 3, 33},    {5, 0, 0},       {5, -10, 0},      {2147483647, 2147483647, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(ui_component::character_health_bar::health_percentage(c.current, c.maximum), c.percent)
            << c.current << " of " << c.maximum;
}

TEST(HeroPanelHealth, CardShowsZeroForHealthBeyondDamage) {
    using ui_component::character_health_bar::shown_health;
    EXPECT_EQ(shown_health(-1920), 0);
    EXPECT_EQ(shown_health(0), 0);
    EXPECT_EQ(shown_health(37), 37);
}

// The popup works from the hero's own health and the effects received: 100 less 150 is -50, which
// is raised to 0 before it reaches the number, the percentage and the text. The maximum is not
// touched by damage.
TEST(HeroPanelHealth, PopupShowsZeroForHealthBeyondDamageAndEmptyFill) {
    model::Hero warrior;  // 100 health
    const std::vector<model::AbilityEffect> beaten = {model::AbilityEffect::Damage{150}};
    const character_hover_info::PopupHealth health = character_hover_info::popup_health(warrior, beaten);
    EXPECT_EQ(health.current, 0);
    EXPECT_EQ(health.maximum, 100);
    EXPECT_EQ(health.percentage, 0);
    EXPECT_EQ(health.text, "0 / 100");
    EXPECT_EQ(character_hover_info::popup_health(warrior, {}).text, "100 / 100");
}

TEST(HeroPanelHover, ArrowBobsThreePixelsAroundItsRest) {
    // Both start outside the expected range on the far side, so the first samples replace them.
    float low = 0.0f, high = -100.0f;
    for (int frame = 0; frame < 200; ++frame) {
        const float bottom = character_hover_info::arrow_bottom(frame * 0.016f);
        low = std::min(low, bottom);
        high = std::max(high, bottom);
    }
    EXPECT_NEAR(low, -23.0f, 0.05f);
    EXPECT_NEAR(high, -17.0f, 0.05f);
}

TEST(HeroPanelStats, ChipTextAndDimming) {
    using character_stats::UiStatKind;
    EXPECT_EQ(character_stats::stat_text(UiStatKind::Res, 3), "Res 3");
    EXPECT_EQ(character_stats::stat_text(UiStatKind::Pow, 20), "Pow 20");
    EXPECT_EQ(character_stats::stat_text(UiStatKind::Res, -5), "Res -5");
    EXPECT_EQ(character_stats::stat_text(UiStatKind::Inv, 0), "Inv 0");
    // Only an exact zero is dimmed. A negative value, such as a penalty, stays fully opaque like a
    // positive one.
    EXPECT_FLOAT_EQ(character_stats::stat_color(0).a, 0.35f);
    EXPECT_FLOAT_EQ(character_stats::stat_color(1).a, 1.0f);
    EXPECT_FLOAT_EQ(character_stats::stat_color(-1).a, 1.0f);
    // The values count up in the order of ui_stat_kinds, so the kind at index k must read k + 1,
    // and two swapped kinds would fail. Reordering that array means reordering these numbers.
    rules::Characteristics values{.po = 1, .power = 2, .resistance = 3, .blocking = 4, .dodge = 5, .invocation = 6};
    for (std::size_t k = 0; k < character_stats::ui_stat_kinds.size(); ++k)
        EXPECT_EQ(character_stats::stat_value(values, character_stats::ui_stat_kinds[k]), std::int32_t(k + 1));
}

// Health and healing are set but do not appear in the line, so a value that leaked in would show
// as 99 or 7. Zeros are still printed, and a negative range keeps its sign.
TEST(HeroPanelEffectsTooltip, StatsLineAndListedEffects) {
    const rules::Characteristics values{.pa = 6, .pm = 3, .po = -1, .health = 99, .power = 10, .healing = 7,
                                        .resistance = 2, .blocking = 20, .dodge = 0, .invocation = 1};
    EXPECT_EQ(character_effects_tooltip::stats_line(values), "PA 6  PM 3  PO -1\nPow 10  Res 2  Blk 20  Dod 0  Inv 1");

    const model::AbilityEffect damage = model::AbilityEffect::Damage{12};
    const model::AbilityEffect heal = model::AbilityEffect::Heal{5};
    const model::AbilityEffect gold = model::AbilityEffect::AddGold{50, {}};
    const model::AbilityEffect more_gold = model::AbilityEffect::AddGold{60, {}};
    // Damage and healing are filtered out, while gold effects stay. Two equal ones are listed
    // twice, in their original order, and are not merged into one entry.
    EXPECT_TRUE(character_effects_tooltip::listed_effects(std::vector{damage, heal}).empty());
    EXPECT_EQ(character_effects_tooltip::listed_effects(std::vector{damage, gold, heal, gold}),
              (std::vector{gold, gold}));

    // The key changes with any value of an entry, and only then.
    const std::string stats = character_effects_tooltip::stats_line(values);
    // The stats line is held fixed, so a difference between two keys can come only from the list.
    // The comparisons cover the amount (50 against 60), the number of entries and the empty list.
    const auto key = [&](std::vector<model::AbilityEffect> listed) {
        return character_effects_tooltip::content_key(stats, listed);
    };
    EXPECT_EQ(key({gold}), key({gold}));
    EXPECT_NE(key({gold}), key({more_gold}));
    EXPECT_NE(key({gold}), key({gold, gold}));
    EXPECT_NE(key({}), key({gold}));
}

// The bar is free only when the first argument is true and the second false. A button is active
// when the bar is free, the ability is not cooling down and its cost is at most the points left.
TEST(HeroPanelAbilityBar, ActiveRuleAndBlockedBar) {
    using character_ability::ability_button_active;
    using character_ability::bar_blocked;
    EXPECT_FALSE(bar_blocked(true, false));
    EXPECT_TRUE(bar_blocked(false, false));  // the opponent's turn
    EXPECT_TRUE(bar_blocked(true, true));    // an opponent's hero selected
    struct Case {
        bool blocked, cooling;
        std::int32_t cost, pa;
        bool active;
    };
    // Cost equal to the points is enough, as with 4 and 4 or 0 and 0. The negative pairs show a
    // plain signed comparison without a special case: -3 fits into -2, but -2 does not fit into
    // -3.
    const Case cases[] = {{false, false, 4, 3, false}, {false, false, 4, 4, true}, {false, false, 0, 0, true},
                          {false, true, 1, 6, false},  {true, false, 1, 6, false}, {false, false, -3, -2, true}, {false, false, -2, -3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ability_button_active(c.blocked, c.cooling, c.cost, c.pa), c.active)
            << c.blocked << c.cooling << " cost " << c.cost << " pa " << c.pa;
}

// Without a remaining count the badge shows just the length of the cooldown. With one it shows the
// turns gone over the length, so 1 left of 3 gives 3 - 1 = 2 and reads "2/3"; a cooldown that has
// just begun reads "0/3", not "3".
TEST(HeroPanelAbilityBar, CooldownBadgeCountsTurnsGone) {
    using character_ability::cooldown_badge_text;
    EXPECT_EQ(cooldown_badge_text(3, std::nullopt), "3");
    EXPECT_EQ(cooldown_badge_text(3, 3), "0/3");
    EXPECT_EQ(cooldown_badge_text(3, 2), "1/3");
    EXPECT_EQ(cooldown_badge_text(3, 1), "2/3");
}

// The first call shows that the press arms with nothing in its way. After that one obstacle is
// present at a time, so each refusal has a single cause.
TEST(HeroPanelAbilityBar, PressArmsOnlyWhatCanBeCastNow) {
    // An ability with a PA cost and one with a cooldown, taken from the rules.
    std::optional<model::AbilityId> costly;
    // The cost must be above zero: a free ability could still be cast with no points left, and the
    // last check would then fail.
    for (std::size_t id = 0; id < model::ability_id_count && !costly; ++id)
        if (character_ability::ability_pa_cost(model::AbilityId(id)) > 0) costly = model::AbilityId(id);
    ASSERT_TRUE(costly);
    three_d::CharacterComponent character;
    character.hero.abilities = {*costly};
    three_d::CharacterActionDone done;
    three_d::AbilityEffectReceived received;
    EXPECT_TRUE(character_ability::ability_press_arms(*costly, character, done, received));
    // One remaining turn is enough to refuse. The map is keyed by the ability's number and is
    // cleared again below, so that the next refusal comes from the action points alone.
    done.cooldowns[std::uint8_t(*costly)] = 1;
    EXPECT_FALSE(character_ability::ability_press_arms(*costly, character, done, received));
    done.cooldowns.clear();
    // Every action point spent.
    done.spent.push_back({model::CharacteristicKind::PA, 6});
    EXPECT_FALSE(character_ability::ability_press_arms(*costly, character, done, received));
}

// For this window 85 % is 850 by 680, which leaves margins of 75 at the sides and 60 above and
// below. The region therefore runs from 75 to 925 and from 60 to 740, with its edges counted as
// inside; the cases step one pixel past each edge.
TEST(HeroPanelAddHero, ScrollRegionIsTheCentredEightyFivePercent) {
    const glm::vec2 window{1000.0f, 800.0f};
    struct Case {
        glm::vec2 cursor;
        bool inside;
    };
    const Case cases[] = {{{500, 400}, true},  {{75, 400}, true},   {{74, 400}, false}, {{925, 60}, true},
                          {{926, 400}, false}, {{500, 59}, false},  {{500, 740}, true}, {{500, 741}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(add_hero::in_scroll_region(c.cursor, window), c.inside) << c.cursor.x << ", " << c.cursor.y;
}

TEST(HeroPanelAddHero, ListScrollsWithinItsContent) {
    // 400 px shown of 1600 at a scale factor of 2 (inverse 0.5).
    const common::ListMeasure measure{400.0f, 1600.0f, 0.5f};
    // A list scrolls only when its content is larger than what is shown. A visible height of 0
    // does not count as scrollable, although the content is larger.
    EXPECT_TRUE(common::list_scrollable(measure));
    EXPECT_FALSE(common::list_scrollable({400.0f, 400.0f, 1.0f}));
    EXPECT_FALSE(common::list_scrollable({0.0f, 100.0f, 1.0f}));
    // Two and a half notches of the wheel down scroll 100 logical px; up past the top stops at 0.
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, -2.5f * common::wheel_line_pixels, 0.0f, false, measure), 100.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(30.0f, 400.0f, 0.0f, false, measure), 0.0f);
    // Dragging the thumb 10 px moves the content four times as far; the end is (content - visible) logical px.
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 0.0f, 10.0f, true, measure), 20.0f);
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, 0.0f, 10.0f, false, measure), 0.0f);
    // The far end is (1600 - 400) * 0.5 = 600, where even a huge wheel step stops.
    EXPECT_FLOAT_EQ(common::scrolled_offset(0.0f, -1e6f, 0.0f, false, measure), 600.0f);
    // The thumb takes the visible share of the track, 400 / 1600 = 25 %. At the end of the list
    // its top is at 75 %, so its lower edge meets the end of the track.
    const common::ThumbGeometry end = common::thumb_geometry(600.0f, measure);
    EXPECT_FLOAT_EQ(end.height_percent, 25.0f);
    EXPECT_FLOAT_EQ(end.top_percent, 75.0f);
}

// A summon stores a count of 6 under the player and the hero's index. Each turn counted for that
// player lowers it by one.
TEST(HeroPanelAddHero, CooldownsFollowTheOwnersTurns) {
    add_hero::HeroCooldowns cooldowns;
    add_hero::record_summon(cooldowns, "me", 2);
    const std::uint64_t expected[] = {6, 5, 4, 3, 2, 1};
    for (std::uint64_t left : expected) {
        EXPECT_EQ(cooldowns.players.at("me").at(2), left);
        // Cost and gold are both 0, so the veil can come only from the cooldown.
        const add_hero::AddHeroCardState state = add_hero::add_hero_card_state(0, 0, left);
        EXPECT_TRUE(state.veiled);
        EXPECT_EQ(state.progress, 6 - left);
        // The opponent's turns leave this count alone.
        add_hero::count_down_turn(cooldowns, "them");
        add_hero::count_down_turn(cooldowns, "me");
    }
    // The sixth count removes the entry instead of leaving a 0 behind, so a missing entry is what
    // marks a hero as free to summon.
    EXPECT_FALSE(cooldowns.players.at("me").contains(2));
    // A second summon in the same turn stays at 6; a cancel removes it at once.
    add_hero::record_summon(cooldowns, "me", 0);
    add_hero::record_summon(cooldowns, "me", 0);
    EXPECT_EQ(cooldowns.players.at("me").at(0), 6u);
    // The result tells whether something was removed. A hero that is not cooling down and a player
    // who was never recorded both give false and leave the map as it is.
    EXPECT_FALSE(add_hero::cancel_cooldown(cooldowns, "me", 1));
    EXPECT_FALSE(add_hero::cancel_cooldown(cooldowns, "nobody", 0));
    EXPECT_TRUE(add_hero::cancel_cooldown(cooldowns, "me", 0));
    // Players of an earlier match go.
    add_hero::record_summon(cooldowns, "old", 0);
    add_hero::keep_players(cooldowns, {"me", "them"});
    EXPECT_FALSE(cooldowns.players.contains("old"));
    // By now both of this player's entries are gone, one counted down and one cancelled, yet the
    // player's own, empty map is kept.
    EXPECT_TRUE(cooldowns.players.contains("me"));
}

// The veil appears when the cost exceeds the gold or a cooldown is present; the cooling flag looks
// at the cooldown alone. Progress is 6 less the turns left, so 4 left gives 2. With 9 left the
// unsigned subtraction would wrap to a huge number, so it has to be held at 0.
TEST(HeroPanelAddHero, VeilFollowsGoldAndCooldown) {
    struct Case {
        std::uint32_t cost, gold;
        std::optional<std::uint64_t> left;
        bool veiled, cooling;
        std::uint64_t progress;
    };
    const Case cases[] = {
        {500, 500, std::nullopt, false, false, 0},  // exactly affordable
        {500, 499, std::nullopt, true, false, 0},   // one short: veil, no progress
        {900, 100, 4, true, true, 2},               // both: one veil with the progress
        {0, 0, std::nullopt, false, false, 0},      // a summon costs nothing
        {0, 0, 9, true, true, 0},                   // more than six turns left shows 0
    };
    for (const Case& c : cases) {
        const add_hero::AddHeroCardState state = add_hero::add_hero_card_state(c.cost, c.gold, c.left);
        EXPECT_EQ(state.veiled, c.veiled) << c.cost << " / " << c.gold;
        EXPECT_EQ(state.cooling, c.cooling);
        EXPECT_EQ(state.progress, c.progress);
    }
}

TEST(HeroPanelAddHero, StatRowsAgainstTheClass) {
    model::Hero bowman{.class_ = model::HeroClass::Bowman};
    const std::vector<add_hero::AddHeroStatRow> rows = add_hero::add_hero_stat_rows(bowman);
    // Stops the test on a wrong count, because the loop indexes a table of four expected rows. The
    // hero is a plain Bowman whose values match its class, so each of them keeps the ordinary text
    // colour.
    ASSERT_EQ(rows.size(), 4u);
    const std::pair<std::string_view, std::int32_t> shown[] = {{"PV", 80}, {"PA", 6}, {"PM", 3}, {"Dodge", 10}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, shown[i].first);
        EXPECT_EQ(rows[i].value, shown[i].second);
        EXPECT_EQ(rows[i].value_color, light_text_color);
    }
}

// A label that already reaches a contrast of 4.5 against the panel comes back unchanged, so it can
// be compared with exact equality. Others are mixed with white until they reach it, which keeps
// their hue recognisable.
TEST(HeroPanelLegibility, LabelsAreLiftedOnlyAsFarAsNeeded) {
    const engine::Color panel = dark_panel_color;
    struct Case {
        engine::Color label;
        bool kept;
    };
    const Case cases[] = {
        {engine::Color::srgb(1.0f, 0.27f, 0.0f), true},    // the health orange already reads
        {engine::Color::srgb(0.1f, 0.25f, 0.1f), false},   // the PM green does not
        {engine::Color::srgb(0.25f, 0.25f, 0.6f), false},  // nor the PO blue
        {engine::Color::srgb(0.4f, 0.1f, 0.8f), false},    // nor the stats' purple
        {ability_blue, false},
    };
    for (const Case& c : cases) {
        const engine::Color shown = legible_on(c.label, panel);
        EXPECT_GE(contrast_ratio(shown, panel), 4.5f);
        EXPECT_EQ(shown == c.label, c.kept);
        // Lifted toward white no further than needed: one step less does not read.
        if (!c.kept) {
            // Recovers the share of white from one channel, since shown = label + (1 - label) * t.
            // A green of 0.25 lifted to 0.55 gives 0.30 / 0.75 = 0.4. The label's green must be
            // below 1, or this divides by zero.
            const float t = (shown.g - c.label.g) / (1.0f - c.label.g);
            // Mixes in 0.05 less white on all three channels and expects the result to fall short,
            // so the lift may overshoot the needed share by less than that.
            const engine::Color less = engine::Color::srgb(c.label.r + (1.0f - c.label.r) * (t - 0.05f),
                                                           c.label.g + (1.0f - c.label.g) * (t - 0.05f),
                                                           c.label.b + (1.0f - c.label.b) * (t - 0.05f));
            EXPECT_LT(contrast_ratio(less, panel), 4.5f);
        }
    }
    // The add-hero card's labels go through it: the Bowman's PM row is the lifted green.
    const auto rows = add_hero::add_hero_stat_rows(model::Hero{.class_ = model::HeroClass::Bowman});
    // Ties the card to the rule: PM is the third row, and its colour must equal what the function
    // returns for the same green. The PV row keeps its orange, as that already reads.
    EXPECT_EQ(rows[2].label_color, legible_on(engine::Color::srgb(0.1f, 0.25f, 0.1f), panel));
    EXPECT_EQ(rows[0].label_color, engine::Color::srgb(1.0f, 0.27f, 0.0f));
}

}  // namespace
}  // namespace velmorin::game_state::playing::ui
