// The guided tour headless: its file, its stage machine, its buttons, its
// panel and its outlines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/tutorial/plugin.hpp"
#include "temp_user_data.hpp"

using namespace engine;
using namespace velmorin;
using namespace velmorin::game_state;
using namespace velmorin::game_state::tutorial;
using velmorin::game_state::common::UserDataWriterResource;

namespace {

constexpr const char* invalid_file_warning = "Invalid tutorial completion data; starting the tutorial again";

// An app in a state, with the tour's resource at a stage and the given systems.
struct TourApp {
    // Inserts the tour's resource directly instead of adding TutorialPlugin, so no file is read
    // and the only tour systems that run are those a test adds.
    App app;
    explicit TourApp(GameState initial, std::uint8_t stage) {
        app.add_plugin(MinimalPlugins{});
        app.init_state(initial);
        app.insert_resource(Tutorial{stage});
        app.init_resource<UserDataWriterResource>();
    }
    World& world() { return app.world(); }
    std::uint8_t stage() { return world().resource<Tutorial>().stage; }
    void set_stage(std::uint8_t stage) { world().resource<Tutorial>().stage = stage; }
    GameState state() { return world().resource<State<GameState>>().current; }
    // One update is enough: the request is applied early in the frame, so systems in Update
    // already see the new state.
    void go(GameState state) {
        world().resource<NextState<GameState>>().set(state);
        app.update();
    }
    // Call this before looking at the saved file, because saves go through the writer and may not
    // have reached the disk yet.
    void flush_saves() { world().resource<UserDataWriterResource>().writer->flush(); }
};

// A newly spawned component counts as changed, so the handler treats the button as just pressed in
// the next update.
Entity press(World& world, TutorialButton button, Interaction interaction = Interaction::Pressed) {
    return world.spawn(button, interaction, BackgroundColor{});
}

// Returns every panel found, so that a duplicate left by a rebuild shows up in the size.
std::vector<Entity> panels_in(const World& world) {
    std::vector<Entity> found;
    for (Entity e : world.entities())
        if (world.has<TutorialPanel>(e)) found.push_back(e);
    return found;
}

std::string text_of(World& world, Entity e) {
    // An entity without text and one with empty text both give an empty string.
    const Text* text = world.get<Text>(e);
    return text ? text->text : std::string();
}

}  // namespace

TEST(TutorialFile, DecidesWhereTheTourStarts) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no file
        std::uint8_t stage;
        bool warned;
    };
    // The content is compared whole: a line end, quotes or a capital letter is enough to make it
    // invalid, which warns and starts at 0. A missing file is a normal first start and stays
    // silent, while an empty one warns.
    const Case cases[] = {
        {"no file", std::nullopt, 0, false},
        {"pending", "pending", 0, false},
        {"done", "done", 15, false},
        {"done with a line end", "done\n", 0, true},
        {"quoted", "\"done\"", 0, true},
        {"other case", "Done", 0, true},
        {"empty", "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velmorin::testing::TempUserData folder;
        // Written before the plugin is added, because the plugin reads the file at that moment; no
        // frame is run in this test.
        if (c.content) folder.write("Tutorial", *c.content);
        log::CaptureLogs logs;
        App app;
        app.add_plugin(TutorialPlugin{});
        EXPECT_EQ(app.world().resource<Tutorial>().stage, c.stage);
        EXPECT_EQ(logs.count(log::Level::Warn, invalid_file_warning), c.warned ? 1u : 0u);
        // Reading never writes: the file stays as it was.
        EXPECT_EQ(folder.exists("Tutorial"), c.content.has_value());
        // A missing file also reads as empty text, so only the existence check above tells it from
        // the empty one.
        EXPECT_EQ(folder.read("Tutorial"), c.content.value_or(""));
    }
}

TEST(TutorialStage, FollowsTheGameStateChanges) {
    using S = GameState;
    struct Case {
        std::uint8_t stage;
        S entered;
        std::uint8_t expected;
    };
    // From the battle stages 3 and 4, a finished match leads to 5, an abort or a lost server to 6,
    // and Home straight back to 2. Entering Home then takes 5 on to 7, but 6 back to 2 for another
    // battle. SquadEdition moves only 9 on and HeroEdition only 11; their neighbours 8, 10 and 12
    // stay.
    const Case cases[] = {
        {3, S::GameOverVictory, 5},   {4, S::GameOverDefeat, 5},     {3, S::GameOverAborted, 6},
        {4, S::ServerUnavailable, 6}, {3, S::Home, 2},               {4, S::Home, 2},
        {5, S::Home, 7},              {6, S::Home, 2},               {9, S::SquadEdition, 10},
        {11, S::HeroEdition, 12},
        // outside the practice battle the game-over states change nothing
        {5, S::GameOverVictory, 5},   {0, S::GameOverDefeat, 0},     {7, S::ServerUnavailable, 7},
        {2, S::Home, 2},              {7, S::Home, 7},               {15, S::Home, 15},
        {8, S::SquadEdition, 8},      {10, S::HeroEdition, 10},      {12, S::HeroEdition, 12},
        {3, S::Playing, 3},           {9, S::InputText, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " entering " + std::string(to_string(c.entered)));
        // No case enters this starting state, so each one causes a real transition.
        TourApp tour(S::KeyBoardSettingsEdition, c.stage);
        tour.app.add_systems(Update, update_stage);
        tour.app.update();
        // The first frame must not move the stage, or the expected value would be measured from
        // the wrong start.
        ASSERT_EQ(tour.stage(), c.stage);
        tour.go(c.entered);
        EXPECT_EQ(tour.stage(), c.expected);
    }
}

TEST(TutorialStage, WaitsForATransition) {
    TourApp tour(GameState::KeyBoardSettingsEdition, 0);
    tour.app.add_systems(Update, update_stage);
    // Entering Home at stage 0 leaves the stage alone, so the 3 set next is the only candidate for
    // a change.
    tour.go(GameState::Home);
    // A stage set while the state stays is left alone until the next change.
    tour.set_stage(3);
    tour.app.update();
    tour.go(GameState::Home);  // asking for the state in force is no change
    EXPECT_EQ(tour.stage(), 3);
    // Leaving and returning is a real entry into Home, so the battle stage 3 now falls back to 2.
    tour.go(GameState::Squads);
    tour.go(GameState::Home);
    EXPECT_EQ(tour.stage(), 2);
}

TEST(TutorialButtons, NextAndSkipByStage) {
    struct Case {
        std::uint8_t stage;
        std::uint8_t after_next;
    };
    // Stages without a Next button stay; 14 is "Finish".
    const Case cases[] = {{0, 1},  {1, 2},  {2, 2},  {3, 4},   {4, 4},   {5, 5},   {6, 6},   {7, 7},
                          {8, 9},  {9, 9},  {10, 11}, {11, 11}, {12, 13}, {13, 14}, {14, 15}, {15, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stage));
        // Each of the 16 stages is tried with both buttons, in a fresh folder and app every time,
        // so a file saved by one run cannot satisfy another.
        for (TutorialButton button : {TutorialButton::Next, TutorialButton::Skip}) {
            velmorin::testing::TempUserData folder;
            // Home: a Skip there never changes the state.
            TourApp tour(GameState::Home, c.stage);
            tour.app.add_systems(Update, handle_buttons);
            tour.app.update();
            press(tour.world(), button);
            tour.app.update();
            tour.flush_saves();
            // The tour ends in two ways: Skip at any stage, or Next at 14. Next at 13 gives 14 and
            // writes nothing, and Next at 15 changes nothing and writes nothing either.
            const bool finishes = button == TutorialButton::Skip || c.stage == 14;
            EXPECT_EQ(tour.stage(), button == TutorialButton::Skip ? 15 : c.after_next);
            EXPECT_EQ(folder.exists("Tutorial"), finishes);
            EXPECT_EQ(folder.read("Tutorial"), finishes ? "done" : "");
            // Home is where a Skip leads anyway, so no state request and no cleanup marker may be
            // left behind.
            EXPECT_FALSE(tour.world().resource<NextState<GameState>>().pending.has_value());
            EXPECT_FALSE(tour.world().has_resource<SkipPlayingCleanup>());
        }
    }
}

TEST(TutorialButtons, HoverColoursAndAPressThatKeepsThem) {
    TourApp tour(GameState::Home, 0);
    tour.app.add_systems(Update, handle_buttons);
    // Starts as hovered and not pressed, so this frame changes the colour alone and the stage
    // stays 0 until the press.
    Entity button = press(tour.world(), TutorialButton::Next, Interaction::Hovered);
    tour.app.update();
    EXPECT_EQ(tour.world().get<BackgroundColor>(button)->color, Color::srgb(0.20f, 0.22f, 0.25f, 1.0f));
    *tour.world().get_mut<Interaction>(button) = Interaction::Pressed;
    tour.app.update();
    // A press has no colour of its own: the hover colour set a frame earlier stays.
    EXPECT_EQ(tour.world().get<BackgroundColor>(button)->color, Color::srgb(0.20f, 0.22f, 0.25f, 1.0f));
    EXPECT_EQ(tour.stage(), 1);
    // No change of interaction, no second press.
    tour.app.update();
    // The interaction still reads Pressed, but the handler acts on the change to it. Without that,
    // holding the button for a second frame would move the stage on to 2.
    EXPECT_EQ(tour.stage(), 1);
    *tour.world().get_mut<Interaction>(button) = Interaction::None;
    tour.app.update();
    EXPECT_EQ(tour.world().get<BackgroundColor>(button)->color, Color::srgb(0.13f, 0.14f, 0.16f, 1.0f));
}

TEST(TutorialPanelContent, ByStageAndScreen) {
    using S = GameState;
    struct Case {
        std::uint8_t stage;
        S state;
        std::optional<std::string_view> title;  // none: no panel
        bool next;
    };
    // The title depends on stage and screen together. A stage met on a screen that is not its own
    // gets the general "Tutorial" text without Next, as 4 does in MatchMaking and 12 in Squads.
    // Stages 5 and 6 keep their title across the screens listed, and 5 shows even in Loading,
    // where 0 and 9 have no panel. Stage 15 ends the tour, and 16 falls through to the general
    // text.
    const Case cases[] = {
        {15, S::Home, std::nullopt, false},
        {15, S::Playing, std::nullopt, false},
        {0, S::Loading, std::nullopt, false},
        {9, S::Loading, std::nullopt, false},
        {5, S::Loading, "Battle complete", false},
        {5, S::GameOverVictory, "Battle complete", false},
        {6, S::ServerUnavailable, "Connection interrupted", false},
        {6, S::Squads, "Connection interrupted", false},
        {0, S::Home, "Welcome to Velmorin", true},
        {0, S::Updating, "Tutorial", false},
        {1, S::Home, "How to play", true},
        {2, S::Home, "Your first battle", false},
        {3, S::MatchMaking, "Preparing your battle", false},
        {3, S::Playing, "Practice battle", true},
        {4, S::Playing, "Practice battle", false},
        {4, S::MatchMaking, "Tutorial", false},
        {7, S::Home, "Build your squad", false},
        {8, S::Squads, "Your squads", true},
        {9, S::Squads, "Create a squad", false},
        {9, S::InputText, "Choose a name", false},
        {10, S::SquadEdition, "Your team", true},
        {11, S::SquadEdition, "Create a hero", false},
        {11, S::InputText, "Choose a name", false},
        {12, S::HeroEdition, "Choose a class", true},
        {12, S::Squads, "Tutorial", false},
        {13, S::HeroEdition, "Choose abilities", true},
        {14, S::HeroEdition, "Equip your hero", true},
        {16, S::Home, "Tutorial", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " in " + std::string(to_string(c.state)));
        const auto content = tutorial_panel_content(c.stage, c.state);
        // Stops the test on a mismatch, because both optionals are dereferenced below.
        ASSERT_EQ(content.has_value(), c.title.has_value());
        if (!content) continue;
        EXPECT_EQ(content->title, *c.title);
        EXPECT_EQ(content->next, c.next);
    }
    // The general text, reached here through stage 12, whose own screen is HeroEdition.
    EXPECT_EQ(tutorial_panel_content(12, S::Squads)->body,
              "Return to the previous screen to continue the tour, or skip it at any time.");
}

TEST(TutorialPanelContent, EveryTextHasItsFrenchText) {
    // The button labels are not part of the panel content, so they are listed by hand.
    std::vector<std::string_view> keys = {"Skip tutorial", "Next", "Finish"};
    // Walks every stage with every state, plus one stage past the end, so a new panel text without
    // a translation fails here. Repeated keys do no harm.
    for (int stage = 0; stage <= 16; ++stage)
        for (std::size_t s = 0; s < game_state_count; ++s)
            if (const auto content = tutorial_panel_content(std::uint8_t(stage), GameState(s))) {
                keys.push_back(content->title);
                keys.push_back(content->body);
            }
    for (std::string_view key : keys) EXPECT_TRUE(common::french_interface_text(key).has_value()) << key;
}

namespace {

// The panel system alone, over a state and stage the test sets.
struct PanelApp : TourApp {
    // The assets go in before the first update because the panel is not drawn without them. That
    // update already draws the panel for the given stage, so a test can look at it straight away.
    PanelApp(GameState state, std::uint8_t stage) : TourApp(state, stage) {
        world().insert_resource(common::AssetsResource{});
        app.add_systems(Update, draw_panel);
        app.update();
    }
    std::vector<Entity> panels() {
        return panels_in(world());
    }
    // Each lookup also checks that there is at most one panel. A duplicate fails the test, but the
    // first one is still returned.
    std::optional<Entity> panel() {
        auto all = panels();
        EXPECT_LE(all.size(), 1u);
        return all.empty() ? std::nullopt : std::optional(all[0]);
    }
    // The entity must have children. The reference points into the world, so fetch it again after
    // any update that may rebuild the panel.
    const std::vector<Entity>& children(Entity e) { return world().get<Children>(e)->entities; }
    std::string title() {
        // The title is the panel's first child; with no panel this gives an empty string.
        auto p = panel();
        return p ? text_of(world(), children(*p)[0]) : std::string();
    }
};

}  // namespace

TEST(TutorialPanelTree, IsBuiltAsTheContentSays) {
    // Drawn first for stage 14 and then changed to 0, so the tree examined below comes from a
    // rebuild.
    PanelApp tour(GameState::Home, 14);
    tour.set_stage(0);
    tour.app.update();
    auto root = tour.panel();
    ASSERT_TRUE(root);
    World& w = tour.world();
    EXPECT_EQ(w.get<GlobalZIndex>(*root)->value, 500);
    const Node& node = *w.get<Node>(*root);
    EXPECT_EQ(node.position_type, PositionType::Absolute);
    EXPECT_EQ(node.right, px(20.0f));
    EXPECT_EQ(node.top, px(20.0f));
    EXPECT_EQ(node.width, px(390.0f));
    EXPECT_EQ(node.max_width, percent(90.0f));
    EXPECT_EQ(node.flex_direction, FlexDirection::Column);
    EXPECT_EQ(w.get<BorderColor>(*root)->top, Color::srgb(0.72f, 0.60f, 0.32f, 1.0f));
    EXPECT_EQ(w.get<Name>(*root), nullptr);  // so leaving a screen removes it

    // The order of the children is fixed: title, body, then the row of buttons. The indexes below
    // and in the title helper rely on it.
    const auto& parts = tour.children(*root);
    ASSERT_EQ(parts.size(), 3u);
    const Text& title = *w.get<Text>(parts[0]);
    EXPECT_EQ(title.text, "Welcome to Velmorin");
    EXPECT_EQ(title.font_size, 24.0f);
    EXPECT_EQ(title.color, Color::srgb(0.95f, 0.80f, 0.47f, 1.0f));
    // The untranslated text is kept as the key next to the text on display.
    EXPECT_EQ(w.get<common::LocalizedText>(parts[0])->key, "Welcome to Velmorin");
    EXPECT_EQ(*w.get<FocusPolicy>(parts[0]), FocusPolicy::Pass);
    EXPECT_EQ(w.get<Text>(parts[1])->font_size, 17.0f);

    const auto& buttons = tour.children(parts[2]);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(*w.get<TutorialButton>(buttons[0]), TutorialButton::Skip);
    EXPECT_EQ(*w.get<TutorialButton>(buttons[1]), TutorialButton::Next);
    EXPECT_NE(w.get<Button>(buttons[0]), nullptr);
    EXPECT_EQ(text_of(w, tour.children(buttons[0])[0]), "Skip tutorial");
    EXPECT_EQ(text_of(w, tour.children(buttons[1])[0]), "Next");

    // Only Skip where the stage is only read; "Finish" at the last stage.
    tour.set_stage(2);
    tour.app.update();
    // Index 2 is the button row, looked up afresh because the earlier panel and its children are
    // gone.
    EXPECT_EQ(tour.children(tour.children(*tour.panel())[2]).size(), 1u);
    // Stage 14 has its own content only on this screen, so the state changes before the stage
    // does.
    tour.go(GameState::HeroEdition);
    tour.set_stage(14);
    tour.app.update();
    const auto& last = tour.children(tour.children(*tour.panel())[2]);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(text_of(w, tour.children(last[1])[0]), "Finish");
}

TEST(TutorialPanelTree, IsRebuiltOnEveryChangeOfStageOrScreen) {
    PanelApp tour(GameState::Squads, 9);
    ASSERT_TRUE(tour.panel());
    const Entity first = *tour.panel();
    EXPECT_EQ(tour.title(), "Create a squad");
    tour.app.update();
    EXPECT_EQ(tour.panel(), first);  // nothing changed: the same panel

    // Removal and redrawing happen in the same update: the old panel is dead and the new title is
    // already there.
    tour.go(GameState::InputText);
    EXPECT_FALSE(tour.world().is_alive(first));
    EXPECT_EQ(tour.title(), "Choose a name");
    tour.go(GameState::Squads);
    EXPECT_EQ(tour.title(), "Create a squad");
    EXPECT_NE(tour.panel(), first);

    // Removed by something else: back the next frame.
    tour.world().despawn(*tour.panel());
    tour.app.update();
    EXPECT_EQ(tour.title(), "Create a squad");

    // The same text for a new stage still means a new panel.
    const Entity before = *tour.panel();
    // Stages 12 and 13 both belong to the hero screen, so in Squads they share the general text.
    tour.set_stage(12);
    tour.app.update();
    EXPECT_EQ(tour.title(), "Tutorial");
    tour.set_stage(13);
    tour.app.update();
    EXPECT_EQ(tour.title(), "Tutorial");
    EXPECT_NE(tour.panel(), before);

    // Stage 15 has no content, so the panel is removed and nothing takes its place.
    tour.set_stage(15);
    tour.app.update();
    EXPECT_FALSE(tour.panel());
}

TEST(TutorialPanelTree, WaitsForTheAssetsAndSpeaksTheLanguageAtOnce) {
    // Uses the base app because PanelApp would insert the assets at once, and their absence is
    // what is tested first.
    TourApp tour(GameState::Home, 0);
    tour.app.add_systems(Update, draw_panel);
    common::SettingsResource settings = common::default_settings();
    settings.language = common::Language::French;
    tour.world().insert_resource(settings);
    tour.app.update();
    tour.app.update();
    EXPECT_TRUE(panels_in(tour.world()).empty());
    tour.world().insert_resource(common::AssetsResource{});
    tour.app.update();
    const std::vector<Entity> roots = panels_in(tour.world());
    ASSERT_EQ(roots.size(), 1u);
    // The text is already French in the frame that draws it, with draw_panel as the only system
    // added. The panel therefore translates its own text instead of waiting for another system.
    EXPECT_EQ(text_of(tour.world(), tour.world().get<Children>(roots[0])->entities[0]), "Bienvenue dans Velmorin");
}

TEST(TutorialHighlight, OutlinesTheAskedButtonAndGivesBackItsOwnOutline) {
    TourApp tour(GameState::Home, 0);
    tour.app.add_systems(Update, highlight_home_buttons);
    World& w = tour.world();
    // Only the Play button starts with an outline, so the test covers both ways back: restoring a
    // previous outline and removing one that was never there.
    const Outline own{px(1.0f), px(0.0f), Color::srgb(1, 0, 0)};
    Entity play = w.spawn(common::HomeEvent::Play, own);
    Entity squads = w.spawn(common::HomeEvent::Squads);
    Entity settings = w.spawn(common::HomeEvent::Settings);
    // Stage 0 asks for no button, so nothing may be touched yet.
    tour.app.update();
    EXPECT_EQ(*w.get<Outline>(play), own);
    EXPECT_EQ(w.get<TutorialHighlight>(play), nullptr);

    tour.set_stage(2);
    tour.app.update();
    tour.app.update();  // asked again: stays as it is
    EXPECT_EQ(*w.get<Outline>(play), tutorial_outline());
    // The second frame must not save the outline again. If it did, the tour's own outline would be
    // stored as the previous one and the button could never get back its red one.
    EXPECT_EQ(w.get<TutorialHighlight>(play)->previous, own);
    EXPECT_EQ(w.get<Outline>(squads), nullptr);

    // The highlight moves within one update: Play gets its own outline back while Squads receives
    // the tour's.
    tour.set_stage(7);
    tour.app.update();
    EXPECT_EQ(*w.get<Outline>(play), own);
    EXPECT_EQ(w.get<TutorialHighlight>(play), nullptr);
    EXPECT_EQ(*w.get<Outline>(squads), tutorial_outline());
    // An empty value records that the button had no outline, so ending the highlight removes the
    // component.
    EXPECT_FALSE(w.get<TutorialHighlight>(squads)->previous.has_value());

    tour.set_stage(8);
    tour.app.update();
    EXPECT_EQ(w.get<Outline>(squads), nullptr);
    EXPECT_EQ(w.get<TutorialHighlight>(squads), nullptr);
    // No stage set here asks for Settings, so it must end as it began.
    EXPECT_EQ(w.get<Outline>(settings), nullptr);
    EXPECT_EQ(w.get<TutorialHighlight>(settings), nullptr);
}

TEST(TutorialPanelTree, HidesUnderTheAddHeroPanelAndComesBack) {
    PanelApp tour(GameState::Playing, 3);
    tour.app.add_systems(Update, hide_panel_under_add_hero);
    tour.app.update();
    World& w = tour.world();
    // A missing component and a missing panel both read as Inherited, so the test first asserts
    // that the panel exists.
    auto visibility = [&] {
        auto root = tour.panel();
        const NodeVisibility* v = root ? w.get<NodeVisibility>(*root) : nullptr;
        return v ? *v : NodeVisibility::Inherited;
    };
    ASSERT_TRUE(tour.panel());
    EXPECT_EQ(visibility(), NodeVisibility::Inherited);

    const Entity add_hero = w.spawn(common::AddHeroContainer{});
    tour.app.update();
    EXPECT_EQ(visibility(), NodeVisibility::Hidden);
    // Next, with the add-hero panel still open: the rebuilt panel hides too.
    tour.set_stage(4);
    tour.app.update();
    // The second frame gives the hiding system a turn with the rebuilt panel in place, whichever
    // of the two systems runs first.
    tour.app.update();
    EXPECT_EQ(tour.title(), "Practice battle");
    EXPECT_EQ(visibility(), NodeVisibility::Hidden);

    // Once the container is gone, a single update shows the panel again, with no change of stage
    // or screen to rebuild it.
    w.despawn(add_hero);
    tour.app.update();
    EXPECT_EQ(visibility(), NodeVisibility::Inherited);
}
