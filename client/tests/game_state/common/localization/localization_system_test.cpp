/*
 * Runs the settings plugin in a small app and checks that text nodes follow the language in
 * SettingsResource. Each test spawns nodes that hold the English text next to a LocalizedText,
 * runs frames, then reads the node's text back. A counting system placed after the localization
 * system records how many nodes changed, which shows whether unchanged texts are left untouched.
 */
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/settings_plugin.hpp"

#include "temp_user_data.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {

namespace {

using TestText = engine::Text;  // the interface's own text nodes

struct TestWalk {};

// Sums over frames until take_rewritten resets it, so a test must empty it before the frame it
// wants to measure.
struct RewrittenTexts {
    std::size_t count = 0;
};

// Counts nodes whose text component is marked changed, not nodes whose wording differs. Writing an
// identical string through a mutable access would therefore show up here as a rewrite.
void count_rewritten_texts(engine::Query<engine::Entity, engine::Changed<TestText>> texts,
                           engine::ResMut<RewrittenTexts> rewritten) {
    rewritten->count += texts.count();
}

struct LocalizationApp {
    // Declared before app, so it is destroyed after it and outlives the saver.
    testing::TempUserData data;  // the settings saver runs too
    engine::App app;

    LocalizationApp() {
        app.insert_resource(SettingsResource{1.0f, 1.0f, Language::French});
        app.init_resource<RewrittenTexts>();
        app.init_resource<engine::Audio>();
        app.init_resource<engine::AudioChannel<TestWalk>>();
        app.init_resource<engine::AudioChannel<MusicChannel>>();
        app.add_plugin(SettingsPluginFor<TestText, TestWalk>{});
        // Without this ordering the count could miss the rewrites of the current frame and pick
        // them up one frame late.
        app.add_systems(engine::Update,
                        engine::system<count_rewritten_texts>().after<update_localized_text<TestText>>());
    }

    engine::Entity spawn(std::string english) {
        auto [shown, localized] = make_localized_text(std::move(english));
        return app.world().spawn(engine::Text{.text = shown}, localized);
    }
    const std::string& text(engine::Entity entity) { return app.world().get<engine::Text>(entity)->text; }
    std::size_t take_rewritten() { return std::exchange(app.world().resource_mut<RewrittenTexts>()->count, 0); }
};

TEST(LocalizationSystem, FollowsTheLanguageAndRewritesOnlyWhatChanged) {
    LocalizationApp test;
    engine::Entity hero = test.spawn("Hero 3");
    engine::Entity ability = test.spawn("Ability: LongShot");
    engine::Entity plain = test.spawn("Not translated");
    test.app.update();
    EXPECT_EQ(test.text(hero), "Héros 3");
    EXPECT_EQ(test.text(ability), "Compétence : Tir lointain");
    EXPECT_EQ(test.text(plain), "Not translated");
    // Newly spawned nodes count as changed too, so the first frame's total is thrown away.
    test.take_rewritten();

    test.app.world().resource_mut<SettingsResource>()->music_volume = 0.5f;
    test.app.update();
    EXPECT_EQ(test.take_rewritten(), 0u) << "a volume change recomputes the texts but changes none";

    test.app.world().resource_mut<SettingsResource>()->language = Language::English;
    test.app.update();
    EXPECT_EQ(test.text(hero), "Hero 3");
    EXPECT_EQ(test.text(ability), "Ability: Long Shot");
    // Two, not three: "Not translated" renders the same in both languages and must not be written
    // again.
    EXPECT_EQ(test.take_rewritten(), 2u);

    // Only this node's LocalizedText changes while the language stays the same, so one rewrite is
    // expected.
    test.app.world().get_mut<LocalizedText>(hero)->uppercase = true;
    test.app.update();
    EXPECT_EQ(test.text(hero), "HERO 3");
    EXPECT_EQ(test.text(ability), "Ability: Long Shot");
    EXPECT_EQ(test.take_rewritten(), 1u);
}

TEST(LocalizationSystem, TextAddedLaterIsTranslatedOnTheNextRun) {
    LocalizationApp test;
    // This frame uses up the initial change of the settings. The text spawned afterwards must then
    // be translated because it is new, not because the language changed.
    test.app.update();
    engine::Entity later = test.spawn("Your team is too expensive: 10350 / 10000");
    test.app.update();
    EXPECT_EQ(test.text(later), "Votre équipe coûte trop cher : 10350 / 10000");
}

}  // namespace
}  // namespace velmorin::game_state::common
