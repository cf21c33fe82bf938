// The menus' long lists as a player scrolls them: each screen's real plugin laid out by the interface
// in a window, turned with the wheel and dragged by its thumb through the pointer.
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/equipment_icons.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/hero_edition/equipment_filter.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "game_state/squad_edition/plugin.hpp"
#include "game_state/squads/plugin.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmorin::game_state {
namespace {

using velmorin::testing::entities_with;

// With none found, at() throws and ends the test; with several, the failure is recorded and the
// first is used. Its instances also serve as the plain function pointers in Screen.
template <class T>
engine::Entity only(engine::World& world) {
    const std::vector<engine::Entity> found = entities_with<T>(world);
    EXPECT_EQ(found.size(), 1u);
    return found.at(0);
}

// An app with real layout but no real window or input: the tests write the window size, the wheel
// and the pointer themselves, then run frames. An open_ function below must add a screen before
// anything can be looked up or scrolled.
struct MenuApp {
    engine::App app;
    engine::Entity window;

    explicit MenuApp(glm::vec2 size) {
        app.add_plugin(engine::MinimalPlugins{});
        app.add_plugin(engine::UiPlugin{});
        // No input backend runs here; wheel() and point() write these two kinds of message in its
        // place.
        app.add_message<engine::MouseWheel>();
        app.add_message<engine::MouseMotion>();
        app.add_message<toast::ToastEvent>();
        app.insert_resource(common::SettingsResource{});
        app.add_plugin(common::LocalizationPluginFor<engine::Text>{});
        window = world().spawn(engine::Window{}, engine::PrimaryWindow{});
        // Must follow the spawn, since resize() writes to the window entity as well.
        resize(size);
    }
    engine::World& world() { return app.world(); }
    // The size is held twice, in the interface's resource and in the window component, and both
    // must agree. It is given in physical pixels; logical ones are physical divided by scale, so
    // 1200 at scale 2 is 600 logical. No frame runs here, so call settle() afterwards.
    void resize(glm::vec2 physical, float scale = 1.0f) {
        world().resource<engine::UiWindow>() = engine::UiWindow{physical, scale};
        engine::WindowResolution& resolution = world().get_mut<engine::Window>(window)->resolution;
        resolution.physical_width = static_cast<std::uint32_t>(physical.x);
        resolution.physical_height = static_cast<std::uint32_t>(physical.y);
        resolution.scale_factor = scale;
    }
    // Starting in one state and requesting the other makes the screen's enter systems run as in
    // play. Nothing happens until the next update, so the screen's plugin and resources must be in
    // place by then.
    void enter(GameState from, GameState to) {
        app.init_state(from);
        world().resource_mut<engine::NextState<GameState>>()->set(to);
    }
    // The build, its first layout, the scrolling's reaction and the layout of that.
    void settle() {
        for (int i = 0; i < 5; ++i) app.update();
    }
    // Positive amounts turn the wheel up, towards the top of the list, and negative ones down. The
    // one frame run here is enough for the new offset to be read.
    void wheel(float amount, engine::MouseScrollUnit unit = engine::MouseScrollUnit::Line) {
        world().write_message(engine::MouseWheel{.unit = unit, .y = amount});
        app.update();
    }
    // The cursor position is in physical pixels, as the layout's are. `pressed` is the held button
    // and `just_pressed` marks the frame it went down, so a drag is one call with both set, then
    // calls with `pressed` alone. The pointer stays as given until the next call, while motion
    // counts for one frame.
    void point(glm::vec2 at, bool pressed = false, bool just_pressed = false, float motion = 0.0f) {
        world().resource<engine::UiPointerInput>() = engine::UiPointerInput{at, pressed, just_pressed};
        if (motion != 0.0f) world().write_message(engine::MouseMotion{{0.0f, motion}});
        app.update();
    }
    // The reference points into the world and a later frame may change what it reads, so copy the
    // numbers that have to last. The node must have been laid out.
    const engine::ComputedNode& computed(engine::Entity node) { return *world().get<engine::ComputedNode>(node); }
    float offset(engine::Entity list) { return world().get<engine::ScrollPosition>(list)->offset_y; }
    // Reads the display the screen's systems have chosen, not what the layout made of it.
    engine::Display display(engine::Entity node) { return world().get<engine::Node>(node)->display; }
};

model::Hero hero(std::string name) {
    model::Hero h;
    h.name = std::move(name);
    return h;
}

// The names are numbered from 0 and each squad holds one hero, so the number of squads alone
// changes how tall the list gets.
std::vector<model::Squad> squads_of(std::size_t count) {
    std::vector<model::Squad> squads;
    for (std::size_t i = 0; i < count; ++i) squads.push_back({"Squad " + std::to_string(i), {hero("A")}});
    return squads;
}

void open_squads(MenuApp& test, std::size_t squads) {
    common::SquadsResource resource;
    resource.squads = squads_of(squads);
    // Lies past the end of every list built here, the longest having 8 squads, so no squad shown
    // is the edited one.
    resource.edited = 9;
    test.app.insert_resource(std::move(resource));
    test.app.add_plugin(squads::SquadsPlugin{});
    test.enter(GameState::Home, GameState::Squads);
    test.settle();
}

void open_squad_edition(MenuApp& test, std::size_t heroes) {
    common::SquadsResource resource;
    // The edited squad is the second, so its cards can be counted apart from the other's single
    // hero. Its heroes are copies of one another; only their number matters to the layout.
    resource.squads = {{"Other", {hero("O")}}, {"Crew", std::vector<model::Hero>(heroes, hero("H"))}};
    resource.edited = 1;
    test.app.insert_resource(std::move(resource));
    test.app.add_plugin(squad_edition::SquadEditionPlugin{});
    test.enter(GameState::Squads, GameState::SquadEdition);
    test.settle();
}

// The hero's equipment list is long enough by itself to overflow, so this takes no count as the
// other two do.
void open_hero_edition(MenuApp& test) {
    common::SquadsResource squads;
    squads.squads = {model::Squad{"Alpha", {hero("H")}}};
    squads.is_loaded = true;
    test.app.insert_resource(std::move(squads));
    test.app.insert_resource(common::AssetsResource{});
    velmorin::testing::insert_blank_icons(test.app);
    test.app.add_plugin(hero_edition::HeroEditionPlugin{});
    test.enter(GameState::SquadEdition, GameState::HeroEdition);
    test.settle();
}

// A scrolling list of a screen: how to open it overflowing, how to make its content fit, its nodes.
struct Screen {
    const char* name;
    std::function<void(MenuApp&)> open;
    std::function<void(MenuApp&)> shrink;
    // The nodes are looked up by function rather than stored, because each check runs in an app of
    // its own with its own entities.
    engine::Entity (*list)(engine::World&);
    engine::Entity (*track)(engine::World&);
    engine::Entity (*thumb)(engine::World&);
};

// Built once, on the first call. The amounts are chosen for the shared window: 8 squads and 20
// heroes overflow it, while 1 squad and 2 heroes fit. The equipment list is shortened through its
// filter instead, as its pieces are not the test's to remove.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"squads", [](MenuApp& t) { open_squads(t, 8); },
         [](MenuApp& t) { t.world().resource_mut<common::SquadsResource>()->squads.resize(1); },
         only<squads::SquadsContainer>, only<squads::SquadsScrollTrack>, only<squads::SquadsScrollThumb>},
        {"squad edition", [](MenuApp& t) { open_squad_edition(t, 20); },
         [](MenuApp& t) { t.world().resource_mut<common::SquadsResource>()->squads[1].squad.resize(2); },
         only<squad_edition::SquadHeroContainer>, only<squad_edition::SquadScrollTrack>,
         only<squad_edition::SquadScrollThumb>},
        {"hero edition equipment", open_hero_edition,
         [](MenuApp& t) {
             // Every kind at once: no piece carries them all.
             hero_edition::equipment_filter::EquipmentFilter every;
             for (const auto& entry : hero_edition::equipment_filter::filter_entries) every.keys.insert(entry.key);
             *t.world().resource_mut<hero_edition::equipment_filter::EquipmentFilter>() = every;
         },
         only<hero_edition::EquipmentContainer>, only<hero_edition::ScrollTrack>, only<hero_edition::ScrollThumb>},
    };
    return all;
}

constexpr glm::vec2 shared_window{1280.0f, 900.0f};

// Where the thumb stands in its track, in physical pixels from the track's top.
struct ThumbPlace {
    float top = 0.0f, height = 0.0f, track = 0.0f;
};

// Both positions are measured from the window, so the track's own is subtracted. The result is a
// copy, which allows a place taken before a scroll to be kept beside one taken after.
ThumbPlace thumb_place(MenuApp& test, const Screen& screen) {
    const engine::ComputedNode& track = test.computed(screen.track(test.world()));
    const engine::ComputedNode& thumb = test.computed(screen.thumb(test.world()));
    return {thumb.position.y - track.position.y, thumb.size.y, track.size.y};
}

// Runs `check` on each screen opened with its list overflowing the shared window.
using ListCheck = std::function<void(const Screen&, MenuApp&, engine::Entity list, float visible, float content)>;
void for_each_overflowing_list(const ListCheck& check) {
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        // A new app per screen, so that no offset, press or filter carries over to the next.
        MenuApp test(shared_window);
        screen.open(test);
        const engine::Entity list = screen.list(test.world());
        const engine::ComputedNode& measured = test.computed(list);
        // The extra pixel leaves room for rounding in the layout. A failure returns from this
        // function, so the remaining screens are not run.
        ASSERT_GT(measured.content_size.y, measured.size.y + 1.0f) << "the list does not overflow";
        // The heights go as plain numbers, because `measured` refers to a component that the
        // frames run by the check may rewrite.
        check(screen, test, list, measured.size.y, measured.content_size.y);
    }
}

TEST(MenuScroll, TheWheelScrollsWithinTheContentAndTheThumbFollows) {
    for_each_overflowing_list([](const Screen& screen, MenuApp& test, engine::Entity list, float visible,
                                 float content) {
        EXPECT_EQ(test.display(screen.track(test.world())), engine::Display::Flex);
        EXPECT_EQ(test.display(screen.thumb(test.world())), engine::Display::Flex);
        ThumbPlace place = thumb_place(test, screen);
        EXPECT_NEAR(place.top, 0.0f, 1.0f);
        // For example, a view of 600 over a content of 1200 gives a thumb half as tall as its
        // track.
        EXPECT_NEAR(place.height, place.track * visible / content, 1.0f) << "the thumb is the visible share";

        // A notch is 40 pixels down, 2.5 lines 100, pixel amounts as they come; up goes back.
        test.wheel(-1.0f);
        EXPECT_FLOAT_EQ(test.offset(list), 40.0f);
        test.wheel(-2.5f);
        EXPECT_FLOAT_EQ(test.offset(list), 140.0f);
        // Back up by 15 pixels as given, without the factor of 40 for lines: 140 - 15 = 125.
        test.wheel(15.0f, engine::MouseScrollUnit::Pixel);
        EXPECT_FLOAT_EQ(test.offset(list), 125.0f);
        place = thumb_place(test, screen);
        // Offsets shrink by track / content on the way to the thumb. With a track of 500 and a
        // content of 1000, an offset of 125 puts the thumb at 62.5.
        EXPECT_NEAR(place.top, place.track * 125.0f / content, 1.0f) << "the thumb follows the list";

        // However far it turns, the list stops at its end, the thumb at the track's bottom, and back.
        test.wheel(-1000.0f);
        EXPECT_FLOAT_EQ(test.offset(list), content - visible);
        place = thumb_place(test, screen);
        EXPECT_NEAR(place.top + place.height, place.track, 1.0f);
        test.wheel(1000.0f);
        EXPECT_FLOAT_EQ(test.offset(list), 0.0f);
        EXPECT_NEAR(thumb_place(test, screen).top, 0.0f, 1.0f);
    });
}

TEST(MenuScroll, DraggingThePressedThumbMovesTheListAsFarAsItIsTallerThanTheView) {
    for_each_overflowing_list([](const Screen& screen, MenuApp& test, engine::Entity list, float visible,
                                 float content) {
        const engine::Entity thumb = screen.thumb(test.world());
        // The cursor rides on the thumb, as the player's does.
        const auto on_thumb = [&] {
            const engine::ComputedNode& grip = test.computed(thumb);
            return grip.position + grip.size * 0.5f;
        };

        // Motion with the thumb only hovered scrolls nothing.
        test.point(on_thumb(), false, false, 30.0f);
        EXPECT_EQ(test.offset(list), 0.0f);
        // The press gets a frame without motion, so that the thumb is known to be pressed before
        // anything is dragged.
        test.point(on_thumb(), true, true);
        ASSERT_EQ(*test.world().get<engine::Interaction>(thumb), engine::Interaction::Pressed);
        test.point(on_thumb(), true, false, 10.0f);
        // The list moves faster than the cursor by content / visible: with a content twice the
        // view, 10 pixels of motion scroll 20.
        EXPECT_NEAR(test.offset(list), 10.0f * content / visible, 0.01f);
        const ThumbPlace place = thumb_place(test, screen);
        // The list's 10 * content / visible, scaled by track / content, leaves 10 * track /
        // visible: the cursor's own 10 pixels when the track is as tall as the view.
        EXPECT_NEAR(place.top, 10.0f * place.track / visible, 1.0f) << "the thumb moves with the cursor";

        // Dragged past the end, the list stops there; let go, the motion scrolls nothing.
        test.point(on_thumb(), true, false, 10000.0f);
        EXPECT_FLOAT_EQ(test.offset(list), content - visible);
        // The overshoot is not saved up: moving back by 5 pixels leaves the end at once, instead
        // of first undoing the 10000. It also shows that reaching the end did not drop the press.
        test.point(on_thumb(), true, false, -5.0f);
        EXPECT_NEAR(test.offset(list), content - visible - 5.0f * content / visible, 0.01f) << "the press held";
        const float held = test.offset(list);
        // Lets the button go in a frame without motion, so the next call tests a released thumb
        // that is still under the cursor.
        test.point(on_thumb());
        test.point(on_thumb(), false, false, -200.0f);
        EXPECT_FLOAT_EQ(test.offset(list), held);
    });
}

TEST(MenuScroll, AListThatComesToFitReturnsToTheTopAndHidesItsBar) {
    for_each_overflowing_list([](const Screen& screen, MenuApp& test, engine::Entity list, float, float) {
        // Scrolled to the end first; from an offset of zero the return to the top would prove
        // nothing.
        test.wheel(-1000.0f);
        ASSERT_GT(test.offset(list), 0.0f);
        screen.shrink(test);
        test.settle();
        // The same one-pixel margin as in the overflow check, seen from the other side, so a list
        // counts as either fitting or overflowing.
        EXPECT_LE(test.computed(list).content_size.y, test.computed(list).size.y + 1.0f);
        EXPECT_EQ(test.offset(list), 0.0f);
        EXPECT_EQ(test.display(screen.track(test.world())), engine::Display::None);
        EXPECT_EQ(test.display(screen.thumb(test.world())), engine::Display::None);
        test.wheel(-3.0f);
        EXPECT_EQ(test.offset(list), 0.0f) << "the wheel moves a list that fits";
    });
}

TEST(SquadsScroll, CreateButtonStandsInTheListWhileItFitsAndInTheFooterOnceItOverflows) {
    MenuApp test({1280.0f, 720.0f});
    open_squads(test, 1);
    // Three nodes must change together: the button in the list gives way to the placeholder, and
    // the footer's button shows exactly when the list's does not.
    const auto shows = [&](bool in_list) {
        EXPECT_EQ(test.display(only<squads::SquadsListCreateButton>(test.world())),
                  in_list ? engine::Display::Flex : engine::Display::None);
        EXPECT_EQ(test.display(only<squads::SquadsCreateButtonPlaceholder>(test.world())),
                  in_list ? engine::Display::None : engine::Display::Flex);
        const engine::Entity footer = only<squads::SquadsFooterCreateButton>(test.world());
        EXPECT_EQ(test.display(footer), in_list ? engine::Display::None : engine::Display::Flex);
        if (!in_list) {
            const engine::ComputedNode& button = test.computed(footer);
            // The footer's button is measured only while displayed; 640 is half the window's width
            // of 1280.
            EXPECT_NEAR(button.position.x + button.size.x * 0.5f, 640.0f, 1.0f) << "in the footer's centre";
        }
    };
    shows(true);
    // The squads are replaced while the screen is open, so the button has to move by itself,
    // without entering the state again.
    test.world().resource_mut<common::SquadsResource>()->squads = squads_of(8);
    test.settle();
    shows(false);
    // The placeholder keeps the list as tall as the create button did: it still overflows.
    EXPECT_GT(test.computed(only<squads::SquadsContainer>(test.world())).content_size.y,
              test.computed(only<squads::SquadsContainer>(test.world())).size.y);
    // Back to a short list, to show that the switch works in both directions and does not stick
    // once the list has overflowed.
    test.world().resource_mut<common::SquadsResource>()->squads = squads_of(2);
    test.settle();
    shows(true);
}

TEST(SquadEditionScroll, AddHeroStandsAtTheListsEndOrInTheFooterAsMeasuredForTheWindow) {
    // A `resized` of 0 means that the window keeps its first width. Five cards stand in one row at
    // 1280 but not at 700, so the same squad serves for a switch each way.
    struct Case {
        const char* what;
        std::size_t heroes;
        float width;        // the window, when the list is first measured
        float resized = 0;  // then, when set
        bool in_list;
    };
    const Case cases[] = {
        {"a few cards", 2, 1280, 0, true},
        {"two rows of cards", 10, 1280, 0, false},
        {"one row, until the window narrows", 5, 1280, 700, false},
        {"two rows, until the window widens", 5, 700, 1280, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuApp test({c.width, 720.0f});
        open_squad_edition(test, c.heroes);
        // Resized only after the first layout has settled, so the choice already made for the old
        // width has to be made again.
        if (c.resized > 0) {
            test.resize({c.resized, 720.0f});
            test.settle();
        }
        const engine::Entity slot = only<squad_edition::SquadEditionCreateSlot>(test.world());
        const engine::Entity footer = only<squad_edition::SquadEditionFooterCreateButton>(test.world());
        EXPECT_EQ(test.display(slot), c.in_list ? engine::Display::Flex : engine::Display::None);
        // Visibility must be Inherited in either outcome, so that display alone decides whether
        // the slot shows; a slot displayed but hidden would pass the check above.
        EXPECT_EQ(*test.world().get<engine::NodeVisibility>(slot), engine::NodeVisibility::Inherited);
        EXPECT_EQ(test.display(footer), c.in_list ? engine::Display::None : engine::Display::Flex);
        // The bar and the button in the list exclude each other: the track shows exactly when the
        // button has gone to the footer.
        EXPECT_EQ(test.display(only<squad_edition::SquadScrollTrack>(test.world())),
                  c.in_list ? engine::Display::None : engine::Display::Flex);
    }
}

TEST(SquadEditionScroll, CornerButtonsRiseInANarrowWindowAndComeBackWhenItWidens) {
    struct Case {
        glm::vec2 physical;
        float scale;
        float bottom;  // logical pixels above the window's bottom edge
    };
    // The buttons rise below 620 logical pixels, which 619 and 620 at scale 1 pin down. At scale 2
    // the physical width is halved first: 1200 is narrow although it is well over 620. The last
    // case comes back to the starting size.
    const Case cases[] = {
        {{1280, 720}, 1.0f, 10}, {{619, 720}, 1.0f, 80}, {{620, 720}, 1.0f, 10},
        {{1200, 720}, 2.0f, 80},  // 600 logical
        {{1240, 720}, 2.0f, 10},  // 620 logical
        {{1280, 720}, 1.0f, 10},
    };
    // One app goes through all the cases in order, so each begins from the layout the one before
    // it left.
    MenuApp test({1280.0f, 720.0f});
    open_squad_edition(test, 2);
    using Kind = squad_edition::SquadEditionItem::Kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.physical.x) + " at scale " + std::to_string(c.scale));
        test.resize(c.physical, c.scale);
        test.settle();
        for (Kind kind : {Kind::Back, Kind::Play}) {
            const auto found = entities_with<squad_edition::SquadEditionItem>(
                test.world(), [&](const squad_edition::SquadEditionItem& item) { return item.kind == kind; });
            ASSERT_EQ(found.size(), 1u);
            // The style is in logical pixels and must be exact; the laid-out position below is
            // checked apart from it.
            EXPECT_EQ(test.world().get<engine::Node>(found[0])->bottom, engine::px(c.bottom));
            const engine::ComputedNode& button = test.computed(found[0]);
            // The layout is in physical pixels, so the gap is multiplied by the scale: 80 logical
            // at scale 2 is 160 physical.
            EXPECT_NEAR(c.physical.y - (button.position.y + button.size.y), c.bottom * c.scale, 1.0f);
        }
    }
}

}  // namespace
}  // namespace velmorin::game_state
