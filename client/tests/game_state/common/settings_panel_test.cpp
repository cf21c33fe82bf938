/*
 * Tests the volume arithmetic on its own, then the settings panel inside a running app. PanelApp
 * opens the panel through a request resource, finds buttons by the action they carry and simulates
 * presses by setting their interaction. A press changes SettingsResource, and the tests compare
 * that with what the panel shows and with the saved file. Frames matter: a change is visible only
 * after the app has been updated, and a file only after the writer is flushed.
 */
#include "game_state/common/settings_panel.hpp"

#include "engine/audio/audio.hpp"
#include "engine/time/time.hpp"
#include "front_end_testing.hpp"
#include "game_state/common/audio.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/menu_style.hpp"
#include "game_state/common/settings_plugin.hpp"
#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmorin::game_state::common {
namespace {

using velmorin::testing::entities_with;
using velmorin::testing::set_interaction;
using velmorin::testing::text_under;

TEST(VolumeArithmetic, LevelAndPercent) {
    struct Case {
        float volume;
        std::uint8_t level;
        std::uint32_t percent;
    };
    // The level is the volume in tenths, rounded: 0.55 gives 6 and 0.04 gives 0. Negative volumes
    // become 0. At 30.0 the level stops at 255, the most its byte can hold, while the percentage
    // goes on to 3000.
    const Case cases[] = {
        {0.0f, 0, 0},  {1.0f, 10, 100}, {0.55f, 6, 55}, {0.3f, 3, 30},
        {0.05f, 1, 5}, {0.04f, 0, 4},   {-0.3f, 0, 0},  {30.0f, 255, 3000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volume_level(c.volume), c.level) << c.volume;
        EXPECT_EQ(volume_percent(c.volume), c.percent) << c.volume;
    }
    EXPECT_EQ(volume_percent_text(0.55f), "55%");
}

TEST(VolumeArithmetic, EachActionGivesTheNextVolume) {
    using K = SettingsActionKind;
    struct Case {
        float volume;
        K kind;
        std::uint8_t segment;
        std::uint32_t percent_after;
    };
    // Plus and minus step from the rounded level, not from the raw volume: 0.55 is level 6, so
    // minus gives 50% and plus gives 70%. They ignore the segment, which is 0 here. The first
    // segment mutes only when the volume is at level 1; from 0.3 it sets 10%.
    const Case cases[] = {
        {0.1f, K::SetVolume, 1, 0},   // the first segment mutes...
        {0.0f, K::SetVolume, 1, 10},  // ...and unmutes
        {0.3f, K::SetVolume, 3, 30}, {0.3f, K::SetVolume, 1, 10}, {0.3f, K::SetVolume, 10, 100},
        {0.0f, K::VolumeDown, 0, 0}, {1.0f, K::VolumeUp, 0, 100}, {0.55f, K::VolumeDown, 0, 50},
        {0.55f, K::VolumeUp, 0, 70},
    };
    for (const Case& c : cases) {
        const float after = volume_after(c.kind, c.segment, c.volume);
        EXPECT_EQ(volume_percent(after), c.percent_after)
            << c.volume << " action " << int(c.kind) << " " << int(c.segment);
        // The percentage is rounded, so it could hide a volume slightly above full; this checks
        // the raw value.
        EXPECT_LE(after, 1.0f);
    }
}

struct TestWalk {};

// Lets a test ask for a panel from outside, because spawning one needs parameters that only a
// system receives.
struct OpenPanelRequests {
    int count = 0;
};

void open_panel(engine::Commands commands, engine::ResMut<OpenPanelRequests> requests,
                engine::Res<SettingsResource> settings, engine::Res<AssetsResource> assets,
                engine::Query<engine::Entity, engine::With<SettingsPanel>> panels) {
    // Handles each pending request and counts it down to zero, so one request opens one panel. The
    // query lets spawn_settings_panel find a panel that is already open and replace it.
    for (; requests.read().count > 0; --requests->count) spawn_settings_panel(commands, *assets, *settings, panels);
}

struct PanelApp {
    // Declared before app, so it is destroyed after it and the settings saver does not outlive its
    // folder.
    velmorin::testing::TempUserData data;
    engine::App app;

    // Ends by opening the panel, so each test starts with one already on screen.
    explicit PanelApp(SettingsResource settings) {
        app.add_plugin(engine::MinimalPlugins{});
        app.insert_resource(settings);
        app.init_resource<AssetsResource>();
        app.init_resource<OpenPanelRequests>();
        app.init_resource<engine::Audio>();
        app.init_resource<engine::AudioChannel<TestWalk>>();
        app.init_resource<engine::AudioChannel<MusicChannel>>();
        app.add_plugin(SettingsPluginFor<engine::Text, TestWalk>{});
        app.add_plugin(SettingsPanelPlugin{});
        app.add_systems(engine::Update, open_panel);
        open();
    }
    engine::World& world() { return app.world(); }
    // The first update spawns the panel. open_panel has no fixed order relative to the plugins'
    // systems, so the second gives those that ran before it a frame with the panel present.
    void open() {
        world().resource_mut<OpenPanelRequests>()->count += 1;
        app.update();
        app.update();
    }
    SettingsResource& settings() { return *world().resource_mut<SettingsResource>(); }
    // Simulates a full click: one frame pressed, one frame released. The release lets a later
    // press on the same button register as a new change.
    void press(engine::Entity entity) {
        set_interaction(world(), entity, engine::Interaction::Pressed);
        app.update();
        // Closing the panel despawns the button that was pressed, so there may be nothing left to
        // release.
        if (!world().is_alive(entity)) return;
        set_interaction(world(), entity, engine::Interaction::None);
        app.update();
    }
    // Compares the whole action, including channel and segment, so the music and effects buttons
    // are told apart. It returns the first match, which is not enough for Close, since two
    // entities carry that action.
    engine::Entity action(SettingsAction wanted) {
        auto found = entities_with<SettingsAction>(world(), [&](const SettingsAction& a) { return a == wanted; });
        EXPECT_FALSE(found.empty());
        return found.front();
    }
    // Segments are numbered from 1 to 10, so segment n stands for n times 10%.
    engine::Entity segment(VolumeChannel channel, std::uint8_t n) {
        return action({SettingsActionKind::SetVolume, channel, n});
    }
    // Counts lit segments by their colour, which must equal the panel's lit colour exactly. A
    // channel has ten segments whatever its volume; only the colour changes.
    std::size_t lit(VolumeChannel channel) {
        auto segments =
            entities_with<VolumeSegment>(world(), [&](const VolumeSegment& s) { return s.channel == channel; });
        EXPECT_EQ(segments.size(), 10u);
        return static_cast<std::size_t>(std::count_if(segments.begin(), segments.end(), [&](engine::Entity e) {
            return world().get<engine::BackgroundColor>(e)->color == engine::Color::srgb(0.35f, 0.75f, 0.35f, 1.0f);
        }));
    }
    std::string percent(VolumeChannel channel) {
        auto labels = entities_with<VolumeLabel>(world(), [&](const VolumeLabel& l) { return l.channel == channel; });
        EXPECT_EQ(labels.size(), 1u);
        return world().get<engine::Text>(labels.front())->text;
    }
    // The writer works apart from the frames, so it must be flushed before the file is read.
    std::string saved() {
        world().resource<UserDataWriterResource>().writer->flush();
        return data.read("Settings");
    }
};

TEST(SettingsPanel, ShowsTheSettingsAndReplacesAnOpenPanel) {
    PanelApp test(SettingsResource{0.55f, 0.0f, Language::French});
    // The constructor has opened a panel already, so this request arrives while one is on screen.
    test.open();  // a second opening, as from the battle's menu twice
    auto panels = entities_with<SettingsPanel>(test.world());
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(test.world().get<engine::GlobalZIndex>(panels[0])->value, 200);
    // 0.55 lights six segments because the level is rounded, while the label still shows 55%.
    EXPECT_EQ(test.lit(VolumeChannel::Music), 6u);
    EXPECT_EQ(test.lit(VolumeChannel::Effects), 0u);
    EXPECT_EQ(test.percent(VolumeChannel::Music), "55%");
    EXPECT_EQ(test.percent(VolumeChannel::Effects), "0%");
    // The texts are joined with "|" in the order of the tree, so this checks the layout and the
    // French translation together.
    EXPECT_EQ(text_under(test.world(), panels[0]), "Paramètres|Musique|-|+|55%|Effets|-|+|0%|Langue|Français|Fermer");
}

TEST(SettingsPanel, VolumeButtonsAndSegmentsChangeTheShownAndSavedVolume) {
    PanelApp test(SettingsResource{0.1f, 1.0f, Language::English});
    using K = SettingsActionKind;
    const auto music = VolumeChannel::Music;
    // The volume is at level 1, so pressing the first segment mutes it.
    test.press(test.segment(music, 1));
    EXPECT_EQ(test.settings().music_volume, 0.0f);
    EXPECT_EQ(test.lit(music), 0u);
    EXPECT_EQ(test.percent(music), "0%");
    // Compares the exact file contents, so the order of the fields and the number format matter
    // too.
    EXPECT_EQ(test.saved(), R"({"music_volume":0.0,"effects_volume":1.0,"language":"English"})");

    test.press(test.segment(music, 1));
    EXPECT_EQ(test.percent(music), "10%");
    // Two steps up from 10% give 30%, hence three lit segments.
    test.press(test.action({K::VolumeUp, music, 0}));
    test.press(test.action({K::VolumeUp, music, 0}));
    EXPECT_EQ(test.lit(music), 3u);
    test.press(test.segment(music, 10));
    EXPECT_EQ(test.percent(music), "100%");

    // Plus at full still counts as a change, but the file already holds those bytes: nothing is written.
    const std::uint64_t writes = (test.saved(), test.world().resource<UserDataWriterResource>().writer->writes_done());
    test.press(test.action({K::VolumeUp, VolumeChannel::Effects, 0}));
    test.saved();
    EXPECT_EQ(test.world().resource<UserDataWriterResource>().writer->writes_done(), writes);
    EXPECT_EQ(test.percent(VolumeChannel::Effects), "100%");
}

TEST(SettingsPanel, HoverColoursButtonsButNeverSegments) {
    PanelApp test(SettingsResource{0.3f, 1.0f, Language::English});
    engine::Entity minus = test.action({SettingsActionKind::VolumeDown, VolumeChannel::Music, 0});
    // At 0.3 segments 1 to 3 are lit, so segment 5 is unlit. Its background shows the volume, and
    // a hover colour would overwrite that.
    engine::Entity segment = test.segment(VolumeChannel::Music, 5);
    const engine::Color unlit = test.world().get<engine::BackgroundColor>(segment)->color;
    for (engine::Entity e : {minus, segment}) set_interaction(test.world(), e, engine::Interaction::Hovered);
    test.app.update();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(minus)->color, menu_button_hover_color);
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(segment)->color, unlit);
    set_interaction(test.world(), minus, engine::Interaction::None);
    test.app.update();
    EXPECT_EQ(test.world().get<engine::BackgroundColor>(minus)->color, menu_button_rest_color);
    EXPECT_EQ(test.settings().music_volume, 0.3f);  // hovering changes nothing
}

TEST(SettingsPanel, LanguageToggleTranslatesAndIsSaved) {
    PanelApp test(SettingsResource{1.0f, 1.0f, Language::French});
    // Channel and segment keep their default values, as this action uses neither.
    test.press(test.action({SettingsActionKind::ToggleLanguage}));
    EXPECT_EQ(test.settings().language, Language::English);
    auto labels = entities_with<LanguageLabel>(test.world());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(test.world().get<engine::Text>(labels[0])->text, "English");
    // The titles must change along with the language label, so the whole panel is read again after
    // the press.
    EXPECT_NE(text_under(test.world(), entities_with<SettingsPanel>(test.world())[0]).find("Settings|Music"),
              std::string::npos);
    // saved() flushes the writer, so the new language must already be queued by the end of the
    // press.
    EXPECT_NE(test.saved().find(R"("language":"English")"), std::string::npos);
}

TEST(SettingsPanel, BackdropAndCloseButtonCloseWithoutTouchingTheSettings) {
    // Each way of closing gets its own app, since the first one leaves no panel behind.
    for (bool backdrop : {true, false}) {
        PanelApp test(SettingsResource{0.3f, 0.4f, Language::English});
        engine::Entity panel = entities_with<SettingsPanel>(test.world())[0];
        auto closes = entities_with<SettingsAction>(
            test.world(), [](const SettingsAction& a) { return a.kind == SettingsActionKind::Close; });
        ASSERT_EQ(closes.size(), 2u);
        // The panel entity is the backdrop and carries a Close action itself. The order of the two
        // matches is not fixed, so the button is whichever one is not the panel.
        engine::Entity target = backdrop ? panel : (closes[0] == panel ? closes[1] : closes[0]);
        test.press(target);
        EXPECT_FALSE(test.world().is_alive(panel));
        // The segments must go with the panel and not stay behind as loose entities.
        EXPECT_TRUE(entities_with<VolumeSegment>(test.world()).empty());
        EXPECT_EQ(test.settings(), (SettingsResource{0.3f, 0.4f, Language::English}));
        // Closing changes no setting, so no settings file may appear.
        EXPECT_FALSE(test.data.exists("Settings"));
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
