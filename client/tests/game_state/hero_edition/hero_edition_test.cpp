/*
 * Tests the hero editing screen at two levels. The first half calls plain functions directly:
 * tooltip placement, equipment sorting, filtering and scrolling, card lines and ability ranges.
 * The second half runs the whole plugin in a headless app through HeroEditionApp, which stores the
 * hero under test in the squads resource. Those tests write an Interaction onto a button entity,
 * step frames by hand, then read back the hero, the node texts, the colours and the current state.
 * No frame runs unless a test or a helper calls update, so how many updates follow a change is
 * part of what is tested.
 */
#include "game_state/hero_edition/plugin.hpp"

#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/hero_edition/ability.hpp"
#include "game_state/hero_edition/card.hpp"
#include "game_state/hero_edition/class.hpp"
#include "game_state/hero_edition/equipment.hpp"
#include "game_state/hero_edition/equipment_filter.hpp"
#include "rules/characteristics.hpp"
#include "rules/costs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace velmorin::game_state::hero_edition {
namespace {

using model::CharacteristicKind;
using model::EquipmentId;
using model::HeroClass;
using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

// The tooltip sits 18 from the cursor on both axes and keeps 8 from the window edge. At x 1200 its
// right side would reach 1200 + 18 + 280 = 1498, past 1280, so it flips to 902. In the 400 wide
// window the flip gives 200 - 18 - 280 = -98, which is raised to 8. When the tooltip is taller
// than the window, the top edge wins and y is 8.
TEST(HeroTooltipPlacement, StaysBesideTheCursorAndInsideTheWindow) {
    struct Case {
        const char* name;
        glm::vec2 cursor, window, tooltip, expected;
    };
    // A NaN window height must not leak into the result: the last row still expects the plain 300
    // + 18.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"room on both sides", {100, 100}, {1280, 720}, {280, 200}, {118, 118}},
        {"right edge flips left", {1200, 100}, {1280, 720}, {280, 200}, {1200 - 18 - 280, 118}},
        {"flipped past the left edge", {200, 100}, {400, 720}, {280, 200}, {8, 118}},
        {"bottom edge raises it", {100, 650}, {1280, 720}, {280, 200}, {118, 720 - 200 - 8}},
        {"taller than the window", {100, 300}, {1280, 400}, {280, 600}, {118, 8}},
        {"unmeasured height", {100, 300}, {1280, nan}, {280, 0}, {118, 318}},
    };
    for (const Case& c : cases) {
        const glm::vec2 place = tooltip_position(c.cursor, c.window, c.tooltip);
        EXPECT_FLOAT_EQ(place.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(place.y, c.expected.y) << c.name;
    }
}

// Each neighbouring pair must rise in cost, or in id when the costs are equal. The id comparison
// is strict, so a repeated piece fails too, and with the size check no piece can be listed twice
// to make up for a lost one.
TEST(EquipmentGrid, SortsByCostKeepingDeclarationOrderForEqualCosts) {
    const std::vector<EquipmentId> sorted = equipment::equipment_by_cost();
    ASSERT_EQ(sorted.size(), model::equipment_id_count);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto a = rules::equipment_gold_cost(sorted[i - 1]), b = rules::equipment_gold_cost(sorted[i]);
        EXPECT_TRUE(a < b || (a == b && sorted[i - 1] < sorted[i])) << i;
    }
}

TEST(EquipmentGrid, FilterNeedsEveryKindAndNeverHidesWornPieces) {
    using equipment_filter::EquipmentFilter;
    const model::Hero bare{};
    // Yaourt has no Power, so being worn is the only thing that can let it through the Power
    // filter.
    const model::Hero wearing{.equipments = {EquipmentId::Yaourt}};
    // Filter keys are the enumerators widened to 64 bits, the same form the filter buttons carry
    // in their key.
    const auto power = std::uint64_t(CharacteristicKind::Power), health = std::uint64_t(CharacteristicKind::Health),
               pm = std::uint64_t(CharacteristicKind::PM);
    struct Case {
        EquipmentId piece;
        EquipmentFilter filter;
        const model::Hero* hero;
        bool shown;
    };
    // SuperSword passes {power} but fails {power, health}, which shows that the selected kinds are
    // joined by "and", not "or".
    const Case cases[] = {
        {EquipmentId::Yaourt, {}, &bare, true},                          // empty filter shows all
        {EquipmentId::SuperSword, {{power}}, &bare, true},               // Power 20
        {EquipmentId::Yaourt, {{power}}, &bare, false},                  // Health only
        {EquipmentId::Yaourt, {{power}}, &wearing, true},                // worn
        {EquipmentId::CursedRing, {{power, health}}, &bare, true},       // a malus still carries the kind
        {EquipmentId::SuperSword, {{power, health}}, &bare, false},
        {EquipmentId::ExecutionerAxe, {{power, pm}}, &bare, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equipment_filter::equipment_passes(c.piece, c.filter, *c.hero), c.shown)
            << model::name(c.piece);
    }
}

TEST(EquipmentGrid, WearsAtMostSixAndTakesOffOneEntryAtATime) {
    model::Hero hero;
    const auto pieces = equipment::equipment_by_cost();
    // The last argument tells whether the piece is worn already: false asks to put it on, true to
    // take it off. The result says whether a request to wear was accepted, so the seventh returns
    // false and the list stays at six.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(equipment::toggle_equipment(hero, pieces[i], false));
    EXPECT_FALSE(equipment::toggle_equipment(hero, pieces[6], false));
    EXPECT_EQ(hero.equipments.size(), 6u);
    EXPECT_EQ(equipment::count_text(6).first, "6 / 6");
    // The warning colour starts at the limit itself, not beyond it: 6 has it, 5 does not.
    EXPECT_EQ(equipment::count_text(6).second, over_limit_color);
    EXPECT_EQ(equipment::count_text(5).second, gold_amount_color);

    // Taking off the second piece closes the gap and leaves the others in the order they were put
    // on.
    equipment::toggle_equipment(hero, pieces[1], true);
    EXPECT_EQ(hero.equipments, (std::vector{pieces[0], pieces[2], pieces[3], pieces[4], pieces[5]}));

    // With the same piece worn twice, only the first entry goes: Yaourt, LongBow, Yaourt becomes
    // LongBow, Yaourt.
    model::Hero twice{.equipments = {EquipmentId::Yaourt, EquipmentId::LongBow, EquipmentId::Yaourt}};
    equipment::toggle_equipment(twice, EquipmentId::Yaourt, true);
    EXPECT_EQ(twice.equipments, (std::vector{EquipmentId::LongBow, EquipmentId::Yaourt}));
}

TEST(EquipmentScrolling, WheelAndThumbStayWithinTheContent) {
    // The fields are visible height, content height and the factor from physical to logical
    // pixels, so the largest offset is (1200 - 400) * 0.5 = 400.
    const equipment::GridMeasure grid{400.0f, 1200.0f, 0.5f};  // largest offset 400 logical
    // A wheel line counts as 40 logical pixels, while pixel units pass through unscaled.
    EXPECT_FLOAT_EQ(equipment::wheel_step({.unit = engine::MouseScrollUnit::Line, .y = -1.0f}), -40.0f);
    EXPECT_FLOAT_EQ(equipment::wheel_step({.unit = engine::MouseScrollUnit::Pixel, .y = 7.0f}), 7.0f);
    // The step is subtracted, so a negative wheel value scrolls down: 0 - (-40) = 40. The next two
    // land on -30 and 430 before being clamped to 0 and 400.
    EXPECT_FLOAT_EQ(equipment::wheel_offset(0.0f, -40.0f, grid), 40.0f);
    EXPECT_FLOAT_EQ(equipment::wheel_offset(10.0f, 40.0f, grid), 0.0f);
    EXPECT_FLOAT_EQ(equipment::wheel_offset(390.0f, -40.0f, grid), 400.0f);
    // Content shorter than the view gives a negative range, (300 - 400), which has to count as 0
    // so that the grid stays put.
    EXPECT_FLOAT_EQ(equipment::wheel_offset(30.0f, -40.0f, {400.0f, 300.0f, 1.0f}), 0.0f);

    // Thumb travel is scaled by content over view, then made logical: 100 * 1200 / 400 * 0.5 =
    // 150.
    EXPECT_FLOAT_EQ(equipment::dragged_offset(0.0f, 100.0f, grid), 150.0f);
    EXPECT_FLOAT_EQ(equipment::dragged_offset(0.0f, 10000.0f, grid), 400.0f);
    EXPECT_FLOAT_EQ(equipment::dragged_offset(50.0f, -10000.0f, grid), 0.0f);
    // Both values are percentages of the track. The height is 400 / 1200, and the top is the
    // offset in physical pixels, 400 / 0.5 = 800, over 1200. At the largest offset they add up to
    // 100, so the thumb touches the end of the track.
    const auto [height, top] = equipment::thumb_geometry(400.0f, grid);
    EXPECT_NEAR(height, 100.0f / 3.0f, 1e-4);
    EXPECT_NEAR(top, 200.0f / 3.0f, 1e-4);

    // A view of height 0 is not scrollable even though its content is larger, and equal heights
    // leave nothing to scroll.
    EXPECT_FALSE(equipment::grid_scrollable({0.0f, 500.0f, 1.0f}));
    EXPECT_FALSE(equipment::grid_scrollable({500.0f, 500.0f, 1.0f}));
    EXPECT_TRUE(equipment::grid_scrollable({499.0f, 500.0f, 1.0f}));
}

TEST(HeroCardLines, ShowTheBaseLinesAndDifferencesFromTheClass) {
    // Joins each line as label=value, followed by the signed difference from the class.
    // difference_text gives no value when the two are equal, so unchanged lines carry no brackets.
    auto lines_of = [](const model::Hero& hero) {
        std::string out;
        for (const card::CardLine& line : card::hero_card_lines(hero)) {
            out += std::string(line.label) + "=" + std::to_string(line.value) +
                   card::difference_text(line.value, line.base).value_or("") + " ";
        }
        return out;
    };
    EXPECT_EQ(lines_of({.class_ = HeroClass::Warrior}), "PV=100 PA=6 PM=3 Blocking=20 ");
    EXPECT_EQ(lines_of({.class_ = HeroClass::Scientist}), "PV=90 PA=6 PM=3 Invocation=2 ");
    // The ring takes 10 PV from the Warrior's 100 and adds 25 Power. The Power line is missing for
    // a bare Warrior and appears once equipment gives it a value.
    EXPECT_EQ(lines_of({.class_ = HeroClass::Warrior, .equipments = {EquipmentId::CursedRing}}),
              "PV=90(-10) PA=6 PM=3 Power=25(+25) Blocking=20 ");
    EXPECT_EQ(lines_of({.class_ = HeroClass::Bowman, .equipments = {EquipmentId::ExecutionerAxe}}),
              "PV=80 PA=6 PM=2(-1) Power=40(+40) Dodge=10 ");
}

TEST(AbilityPicker, ClassesLearnConsecutiveRangesCoveringEveryClassAbility) {
    EXPECT_EQ(ability::class_abilities(HeroClass::Bowman).first, 0);
    EXPECT_EQ(ability::class_abilities(HeroClass::Bowman).count, 12);
    EXPECT_EQ(ability::class_abilities(HeroClass::Robot).count, 13);
    // Carries the end of one class's range to the next: Bowman holds 0 to 11, so Warrior must
    // start at 12. The list below therefore has to follow the order of the ranges, and a gap or an
    // overlap fails at the class where it begins.
    std::size_t next = 0;
    for (HeroClass hero_class : {HeroClass::Bowman, HeroClass::Warrior, HeroClass::Wizard, HeroClass::Thief,
                                 HeroClass::Robot, HeroClass::Necromancer, HeroClass::Druid, HeroClass::Troll,
                                 HeroClass::Mermaid, HeroClass::Scientist, HeroClass::Doctor, HeroClass::Medium,
                                 HeroClass::Dwarf, HeroClass::Ghost}) {
        EXPECT_EQ(ability::class_abilities(hero_class).first, next) << model::name(hero_class);
        next += ability::class_abilities(hero_class).count;
    }
    // The total catches a class range that grows or shrinks at the very end, where no following
    // class would notice.
    EXPECT_EQ(next, 171u);
    // A value-initialized AbilityId is 0, the first ability in Bowman's range.
    const auto texts = ability::ability_tooltip_texts(model::AbilityId{});
    EXPECT_EQ(texts.front(), "Ability: LongShot");
    EXPECT_EQ(texts.back(), "Reach: 5 - 9");
}

// ---- The screen in a headless world ----

struct HeroEditionApp {
    engine::App app;

    // Builds the screen around one hero. The state starts as HeroEdition, so no transition from
    // another screen is needed, and two frames run here so that tests begin with the screen in
    // place.
    explicit HeroEditionApp(model::Hero hero, common::Language language = common::Language::English) {
        common::SquadsResource squads;
        // The tested hero goes second, behind a default one. If the screen ignored hero_edited and
        // changed the first hero, hero() would show no edit and the tests would fail.
        squads.squads = {model::Squad{"Alpha", {model::Hero{}, std::move(hero)}}};
        squads.edited = 0;
        squads.hero_edited = 1;
        squads.is_loaded = true;
        app.add_plugin(engine::MinimalPlugins{});
        app.init_state(GameState::HeroEdition);
        app.insert_resource(std::move(squads));
        app.insert_resource(common::AssetsResource{});
        app.insert_resource(common::SettingsResource{1.0f, 1.0f, language});
        velmorin::testing::insert_blank_icons(app);
        app.add_message<engine::MouseWheel>();
        app.add_message<engine::MouseMotion>();
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        app.add_plugin(HeroEditionPlugin{});
        app.update();
        app.update();
    }
    engine::World& world() { return app.world(); }
    const model::Hero& hero() { return world().resource<common::SquadsResource>().squads[0].squad[1]; }
    // The predicate must match exactly one button, since front() needs a non-empty result.
    template <class Button, class Pred>
    engine::Entity button(Pred pred) {
        auto found = entities_with<Button>(world(), pred);
        EXPECT_EQ(found.size(), 1u);
        return found.front();
    }
    // The button stays Pressed through both frames and nothing here resets it. A press must still
    // act once, because a second toggle in the next frame would undo the first.
    void press(engine::Entity entity) {
        set_interaction(world(), entity, engine::Interaction::Pressed);
        app.update();
        app.update();
    }
    std::size_t count_selected() { return entities_with<ButtonSelected>(world()).size(); }
    // Returns the texts below the single node marked with T, joined by "|". With no such node it
    // gives an empty string, so the test reports a failure instead of indexing an empty vector.
    template <class T>
    std::string text_of() {
        auto nodes = entities_with<T>(world());
        EXPECT_EQ(nodes.size(), 1u);
        return nodes.empty() ? "" : text_under(world(), nodes[0]);
    }
};

TEST(HeroEditionScreen, BuildsThePickersForTheHeroAndItsCard) {
    HeroEditionApp test({.class_ = HeroClass::Bowman, .equipments = {EquipmentId::LongBow}, .name = ""});
    auto classes = entities_with<class_::ButtonClass>(test.world());
    ASSERT_EQ(classes.size(), 14u);
    // Counting the selected buttons and checking the class of each proves that Bowman is marked
    // and no other class is.
    std::size_t green = 0;
    for (engine::Entity entity : classes) {
        if (test.world().get<ButtonSelected>(entity)) {
            ++green;
            EXPECT_EQ(test.world().get<class_::ButtonClass>(entity)->hero_class, HeroClass::Bowman);
        }
    }
    EXPECT_EQ(green, 1u);
    EXPECT_EQ(entities_with<ability::ButtonAbility>(test.world()).size(), 12u);
    EXPECT_EQ(entities_with<equipment::ButtonEquipment>(test.world()).size(), model::equipment_id_count);
    EXPECT_EQ(test.text_of<EquipmentCountText>(), "1 / 6");
    const std::string card = test.text_of<HeroCardContainer>();
    // rfind with position 0 can match only at the start, so this compares a prefix and leaves the
    // rest of the card open. The cost is taken from the rules, while the line values are written
    // out: LongBow accounts for the +2 PO and the +30 Power.
    EXPECT_EQ(card.rfind("Bowman|" + std::to_string(rules::hero_cost(test.hero())) + "|Bowman|PV|80|PA|6|PM|3|PO|(+2)|2|Power|(+30)|30|Dodge|10", 0), 0u)
        << card;
    EXPECT_EQ(entities_with<engine::Camera2d>(test.world()).size(), 1u);
}

TEST(HeroEditionScreen, PressesEditTheHeroInPlace) {
    HeroEditionApp test({.class_ = HeroClass::Bowman, .abilities = {model::AbilityId{}}});
    // Finds the button again on each call instead of keeping an entity, so the lookup holds even
    // if a press has rebuilt the picker.
    auto ability_button = [&](std::uint8_t id) {
        return test.button<ability::ButtonAbility>(
            [&](const ability::ButtonAbility& b) { return std::uint8_t(b.ability) == id; });
    };
    test.press(ability_button(3));
    EXPECT_EQ(test.hero().abilities, (std::vector{model::AbilityId{}, model::AbilityId(3)}));
    EXPECT_NE(test.world().get<ButtonSelected>(ability_button(3)), nullptr);
    // The hero started with ability 0, so this press removes it and leaves only 3.
    test.press(ability_button(0));
    EXPECT_EQ(test.hero().abilities, (std::vector{model::AbilityId(3)}));

    // Six pieces at most; a seventh press is refused.
    const auto pieces = equipment::equipment_by_cost();
    for (std::size_t i = 0; i < 7; ++i) {
        test.press(test.button<equipment::ButtonEquipment>(
            [&](const equipment::ButtonEquipment& b) { return b.equipment == pieces[i]; }));
    }
    EXPECT_EQ(test.hero().equipments, (std::vector(pieces.begin(), pieces.begin() + 6)));
    EXPECT_EQ(test.text_of<EquipmentCountText>(), "6 / 6");

    // A new class empties the abilities and keeps the equipment.
    test.press(test.button<class_::ButtonClass>(
        [](const class_::ButtonClass& b) { return b.hero_class == HeroClass::Robot; }));
    EXPECT_EQ(test.hero().class_, HeroClass::Robot);
    EXPECT_TRUE(test.hero().abilities.empty());
    EXPECT_EQ(test.hero().equipments.size(), 6u);
    // Bowman's 12 ability buttons must be replaced by Robot's 13, not added to.
    EXPECT_EQ(entities_with<ability::ButtonAbility>(test.world()).size(), 13u);
    // The unnamed hero's title follows its class, once the new title is rendered.
    test.app.update();
    // The title is found by its translation key, which still holds the placeholder. The rendered
    // words are in the Text component of the same entity.
    auto titles = entities_with<common::LocalizedText>(
        test.world(), [](const common::LocalizedText& text) { return text.key == "Hero {value}"; });
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(test.world().get<engine::Text>(titles[0])->text, "Hero Robot");

    // The two frames inside press also apply the requested state, so the current state can be read
    // straight away.
    test.press(entities_with<ButtonBack>(test.world()).front());
    EXPECT_EQ(test.world().resource<engine::State<GameState>>().get(), GameState::SquadEdition);
}

TEST(HeroEditionScreen, FilterNarrowsTheGridAndIsEmptiedOnEntry) {
    HeroEditionApp test({.class_ = HeroClass::Warrior, .equipments = {EquipmentId::Yaourt}});
    auto filter_button = [&](CharacteristicKind kind) {
        return test.button<equipment_filter::EquipmentFilterButton>(
            [&](const equipment_filter::EquipmentFilterButton& b) { return b.key == std::uint64_t(kind); });
    };
    test.press(filter_button(CharacteristicKind::Power));
    // This entity is used again for the hover and the second press below, so filter buttons must
    // survive a change of the filter.
    const engine::Entity power = filter_button(CharacteristicKind::Power);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(power)->color, selected_color);
    // Each piece still shown must carry Power or be the worn Yaourt. Only the kind is compared, so
    // a piece that lowers Power would count as well.
    for (engine::Entity entity : entities_with<equipment::ButtonEquipment>(test.world())) {
        const EquipmentId piece = test.world().get<equipment::ButtonEquipment>(entity)->equipment;
        const auto bonuses = rules::equipment_modifiers(piece);
        const bool has_power = std::ranges::any_of(bonuses, [](auto b) { return b.kind == CharacteristicKind::Power; });
        EXPECT_TRUE(has_power || piece == EquipmentId::Yaourt) << model::name(piece);
    }
    // Hover and leave keep a selected filter green.
    set_interaction(test.world(), power, engine::Interaction::None);
    test.app.update();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(power)->color, selected_color);
    // The second press takes the filter off. The button is still being pressed, so it falls back
    // to the hover colour and not to the idle one, and the grid is full again.
    test.press(power);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(power)->color, hovered_color);
    EXPECT_EQ(entities_with<equipment::ButtonEquipment>(test.world()).size(), model::equipment_id_count);

    // Leaves with a filter switched on. The update between the two state requests lets the first
    // one take effect; otherwise the second would replace it and the screen would never be left.
    test.press(filter_button(CharacteristicKind::Dodge));
    test.world().resource_mut<engine::NextState<GameState>>()->set(GameState::SquadEdition);
    test.app.update();
    test.world().resource_mut<engine::NextState<GameState>>()->set(GameState::HeroEdition);
    test.app.update();
    test.app.update();
    // The resource is still there after the round trip, so its keys must have been emptied along
    // the way, and the new grid must show every piece.
    EXPECT_TRUE(test.world().resource<equipment_filter::EquipmentFilter>().keys.empty());
    EXPECT_EQ(entities_with<equipment::ButtonEquipment>(test.world()).size(), model::equipment_id_count);
}

TEST(HeroEditionScreen, HoverFillsTheTooltipInThePlayersLanguage) {
    HeroEditionApp test({.class_ = HeroClass::Bowman}, common::Language::French);
    // An unnamed hero is titled by its class, which stays as it is.
    EXPECT_EQ(entities_with<engine::Text>(test.world(), [](const engine::Text& t) { return t.text == "Héros Bowman"; })
                  .size(),
              1u);
    EXPECT_EQ(entities_with<engine::Text>(test.world(), [](const engine::Text& t) { return t.text == "COMPÉTENCES"; })
                  .size(),
              1u);
    set_interaction(test.world(), test.button<class_::ButtonClass>([](const class_::ButtonClass& b) {
        return b.hero_class == HeroClass::Warrior;
    }), engine::Interaction::Hovered);
    test.app.update();
    test.app.update();
    // The class tooltip lists a zero Dodge, unlike the card, which leaves that line out for a
    // Warrior.
    EXPECT_EQ(test.text_of<DetailsContainer>(), "Classe : Guerrier|Vie : 100|Esquive : 0|Blocage : 20");

    set_interaction(test.world(), test.button<equipment::ButtonEquipment>([](const equipment::ButtonEquipment& b) {
        return b.equipment == EquipmentId::LongBow;
    }), engine::Interaction::Hovered);
    test.app.update();
    test.app.update();
    const std::string tooltip = test.text_of<DetailsContainer>();
    EXPECT_NE(tooltip.find("Coût : 200"), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find("Puissance"), std::string::npos) << tooltip;
    // Hovering over LongBow only describes it; the hero must still wear nothing.
    EXPECT_EQ(test.text_of<EquipmentCountText>(), "0 / 6");
}

TEST(HeroEditionScreen, TooltipFollowsTheHoveredButtonAndHidesWhilePressed) {
    HeroEditionApp test({.class_ = HeroClass::Bowman});
    // The window is spawned after the screen was built, so the tooltip has to pick it up, with its
    // cursor, on a later frame.
    engine::Window window;
    window.physical_cursor = glm::vec2{1200.0f, 100.0f};
    test.world().spawn(std::move(window), engine::PrimaryWindow{});
    const engine::Entity tooltip = entities_with<HeroTooltip>(test.world()).front();
    auto visibility = [&] { return *test.world().get<engine::NodeVisibility>(tooltip); };
    // A cursor inside the window is not enough to show the tooltip: no button is hovered yet.
    test.app.update();
    EXPECT_EQ(visibility(), engine::NodeVisibility::Hidden);

    const engine::Entity warrior = test.button<class_::ButtonClass>(
        [](const class_::ButtonClass& b) { return b.hero_class == HeroClass::Warrior; });
    set_interaction(test.world(), warrior, engine::Interaction::Hovered);
    test.app.update();
    EXPECT_EQ(visibility(), engine::NodeVisibility::Inherited);
    // Not yet measured, so nothing pushes it to the left.
    EXPECT_EQ(test.world().get<engine::Node>(tooltip)->left, engine::px(1200.0f + 18.0f));
    EXPECT_EQ(test.world().get<engine::Node>(tooltip)->top, engine::px(118.0f));
    // Hovering a selected button leaves it green; an unselected one takes the hover colour.
    const engine::Entity bowman = test.button<class_::ButtonClass>(
        [](const class_::ButtonClass& b) { return b.hero_class == HeroClass::Bowman; });
    // The Warrior button is still marked Hovered, because setting one entity's interaction does
    // not reset another's. That lets both colours be checked after the same frame.
    set_interaction(test.world(), bowman, engine::Interaction::Hovered);
    test.app.update();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(bowman)->color, selected_color);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(warrior)->color, hovered_color);

    // The Warrior button must be released as well, or it would go on counting as hovered. Pressing
    // the class the hero already has hides the tooltip and changes nothing else.
    set_interaction(test.world(), bowman, engine::Interaction::Pressed);
    set_interaction(test.world(), warrior, engine::Interaction::None);
    test.app.update();
    EXPECT_EQ(visibility(), engine::NodeVisibility::Hidden);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(warrior)->color, idle_color);
    EXPECT_EQ(test.hero().class_, HeroClass::Bowman);
}

TEST(HeroEditionScreen, OddSavedHeroesAndStaleIndicesDoNotBreakIt) {
    // Abilities of another class and a duplicate stay in the list and keep counting.
    HeroEditionApp test({.class_ = HeroClass::Bowman, .abilities = {model::AbilityId(2), model::AbilityId(2),
                                                                    model::AbilityId(40)}});
    const auto entry = [&] {
        return test.button<ability::ButtonAbility>(
            [](const ability::ButtonAbility& b) { return std::uint8_t(b.ability) == 2; });
    };
    // Ability 40 lies outside Bowman's 0 to 11 and gets no button, so the picker keeps its 12.
    EXPECT_EQ(entities_with<ability::ButtonAbility>(test.world()).size(), 12u);
    // One press removes one of the two entries for ability 2. The button stays selected because
    // the other is still in the list.
    test.press(entry());
    EXPECT_EQ(test.hero().abilities, (std::vector{model::AbilityId(2), model::AbilityId(40)}));
    EXPECT_NE(test.world().get<ButtonSelected>(entry()), nullptr);

    // Index 7 points past the two heroes of the squad. A press must then neither crash nor enlarge
    // the squad to fit the index.
    test.world().resource_mut<common::SquadsResource>()->hero_edited = 7;
    test.app.update();
    test.press(entities_with<equipment::ButtonEquipment>(test.world()).front());
    EXPECT_EQ(test.world().resource<common::SquadsResource>().squads[0].squad.size(), 2u);
}

}  // namespace
}  // namespace velmorin::game_state::hero_edition
