/*
 * Drives the toast plugin by writing ToastEvent messages and stepping a hand-set clock, then
 * inspects the entities it spawns. A toast is a root with one panel, whose children are the text
 * and, for a cost notice, a coin. A message becomes a toast in the next frame; later frames add
 * their delta to its age, which sets the alpha of its parts and ends it at three seconds.
 * ToastApp's helpers walk from the root down to these parts.
 */
#include "shell/toast.hpp"

#include "game_state/common/localization/localization.hpp"
#include "game_state/state_systems.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace velmorin::toast {
namespace {

using namespace std::chrono_literals;

// An arbitrary handle that the coin's image is later compared with; no image is loaded for it.
const engine::Handle<engine::Image> coins{5, 0};

struct ToastApp {
    engine::App app;

    ToastApp() {
        app.init_state(GameState::Home);
        // Leaving Home runs the screen's tear-down, which the test with a surviving root relies
        // on.
        app.add_systems(engine::OnExit{GameState::Home}, game_state::remove_state);
        // The clock is set by hand each frame, so that no frame-time cap applies.
        app.insert_resource(engine::Time{});
        game_state::common::AssetsResource assets;
        assets.coins_image = coins;
        app.insert_resource(std::move(assets));
        app.add_plugin(ToastPlugin{});
    }

    void frame(engine::Duration delta) {
        app.world().resource_mut<engine::Time>()->delta = delta;
        app.update();
    }
    // Only queues the message, so a frame must follow before there is a toast to look at. The
    // default kind gives a plain notice without a coin.
    void show(std::string text, std::uint8_t kind = 0) { app.world().write_message(ToastEvent{std::move(text), kind}); }

    std::vector<engine::Entity> roots() {
        std::vector<engine::Entity> found;
        for (engine::Entity e : app.world().entities())
            if (app.world().has<Toast>(e)) found.push_back(e);
        return found;
    }
    // Returns a value, so it can't use ASSERT, which needs a void function; on a wrong count it
    // records the failure and hands back a placeholder or the first root found.
    engine::Entity only_root() {
        auto all = roots();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? engine::Entity::placeholder() : all.front();
    }
    // Needs a root that still has its panel; a screen tear-down can remove the panel and leave the
    // root.
    engine::Entity panel(engine::Entity root) { return (*app.world().get<engine::Children>(root))[0]; }
    const engine::Children& parts(engine::Entity root) { return *app.world().get<engine::Children>(panel(root)); }
    const engine::Text& text(engine::Entity root) { return *app.world().get<engine::Text>(parts(root)[0]); }
    float background_alpha(engine::Entity root) {
        return app.world().get<engine::BackgroundColor>(panel(root))->color.a;
    }
};

TEST(Toasts, VisibilityRisesStaysAndFalls) {
    struct Case {
        float age;
        float visibility;
    };
    // Rises over 0.15 s, holds until 2.4 s, then falls over 0.6 s: at 2.7 s it is (3.0 - 2.7) /
    // 0.6 = 0.5. Past 3 s it stays at 0 and does not go negative.
    const Case cases[] = {{0.0f, 0.0f}, {0.075f, 0.5f}, {0.15f, 1.0f}, {1.0f, 1.0f}, {2.4f, 1.0f},
                          {2.7f, 0.5f}, {3.0f, 0.0f},   {4.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(toast_visibility(c.age), c.visibility, 1e-5f) << c.age;
}

TEST(Toasts, ShowsOnlyTheNewestOfAFrameWithItsLook) {
    ToastApp test;
    test.show("Create a team with at least one hero to play");
    // Written last in the same frame, so this is the text expected below; the first message never
    // gets a root.
    test.show("Your team has no hero: add at least one to play");
    test.frame(0ms);

    engine::Entity root = test.only_root();
    auto& world = test.app.world();
    EXPECT_EQ(world.get<engine::Name>(root)->value, "Toast");
    EXPECT_EQ(world.get<engine::GlobalZIndex>(root)->value, 300);
    const engine::Node& root_node = *world.get<engine::Node>(root);
    EXPECT_EQ(root_node.position_type, engine::PositionType::Absolute);
    EXPECT_EQ(root_node.bottom, engine::percent(10.0f));
    EXPECT_EQ(root_node.width, engine::percent(100.0f));
    EXPECT_EQ(root_node.justify_content, engine::JustifyContent::Center);

    engine::Entity panel = test.panel(root);
    const engine::Node& panel_node = *world.get<engine::Node>(panel);
    EXPECT_EQ(panel_node.padding, engine::UiRect::axes(engine::px(24.0f), engine::px(14.0f)));
    EXPECT_EQ(panel_node.border, engine::UiRect::all(engine::px(2.0f)));
    EXPECT_EQ(panel_node.column_gap, engine::px(6.0f));
    EXPECT_EQ(panel_node.align_items, engine::AlignItems::Center);
    EXPECT_EQ(*world.get<engine::BorderRadius>(panel), engine::BorderRadius::all(engine::px(8.0f)));
    // Age 0 means visibility 0, so this and the other colours below start with alpha 0 while their
    // RGB is already final.
    EXPECT_EQ(world.get<engine::BackgroundColor>(panel)->color, engine::Color::srgb(0.2f, 0.05f, 0.06f, 0.0f));
    EXPECT_EQ(world.get<engine::BorderColor>(panel)->top, engine::Color::srgb(0.85f, 0.25f, 0.25f, 0.0f));

    ASSERT_EQ(test.parts(root).size(), 1u) << "a plain notice has no coin";
    const engine::Text& text = test.text(root);
    EXPECT_EQ(text.text, "Your team has no hero: add at least one to play");
    EXPECT_EQ(text.font_size, 22.0f);
    EXPECT_EQ(text.color, engine::Color::srgb(0.9f, 0.91f, 0.92f, 0.0f));
    const auto* localized = world.get<game_state::common::LocalizedText>(test.parts(root)[0]);
    ASSERT_NE(localized, nullptr);
    // The key holds the whole sentence, so a colon alone does not split off a value as it does in
    // the cost notice.
    EXPECT_EQ(localized->key, "Your team has no hero: add at least one to play");
}

TEST(Toasts, CostNoticeHasTheCoinAfterItsText) {
    ToastApp test;
    test.show("Your team is too expensive: 10350 / 10000", cost_toast_kind);
    test.frame(0ms);
    engine::Entity root = test.only_root();
    ASSERT_EQ(test.parts(root).size(), 2u);
    EXPECT_EQ(test.text(root).text, "Your team is too expensive: 10350 / 10000");
    // The changing numbers are kept apart from the sentence, as the value of the localized text.
    EXPECT_EQ(test.app.world().get<game_state::common::LocalizedText>(test.parts(root)[0])->value, "10350 / 10000");

    engine::Entity icon = test.parts(root)[1];
    const engine::UiImage& image = *test.app.world().get<engine::UiImage>(icon);
    EXPECT_EQ(image.image, coins);
    EXPECT_EQ(image.tint, engine::Color::srgb(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_FALSE(image.image_size) << "the interface takes the size from the image once loaded";
    const engine::Node& node = *test.app.world().get<engine::Node>(icon);
    EXPECT_EQ(node.width, engine::px(24.0f));
    EXPECT_EQ(node.height, engine::px(24.0f));
    EXPECT_EQ(node.flex_shrink, 0.0f);
    EXPECT_EQ(*test.app.world().get<engine::FocusPolicy>(icon), engine::FocusPolicy::Pass);

    // One second lies in the steady part, so the coin must have faded in together with the text.
    test.frame(1s);
    EXPECT_EQ(test.app.world().get<engine::UiImage>(icon)->tint.a, 1.0f);
}

TEST(Toasts, FadesInStaysFadesOutAndGoesAtThreeSeconds) {
    ToastApp test;
    test.show("Hello");
    test.frame(0ms);
    engine::Entity root = test.only_root();

    test.frame(125ms);  // 0.125 s
    // Still inside the 0.15 s rise: 0.125 / 0.15 is about 0.833. The background tops out at 0.92,
    // so it stands at about 0.767, while border and text go up to 1.
    const float rising = 0.125f / 0.15f;
    EXPECT_NEAR(test.background_alpha(root), 0.92f * rising, 1e-5f);
    EXPECT_NEAR(test.app.world().get<engine::BorderColor>(test.panel(root))->left.a, rising, 1e-5f);
    EXPECT_NEAR(test.text(root).color.a, rising, 1e-5f);

    test.frame(875ms);  // 1.0 s
    EXPECT_FLOAT_EQ(test.background_alpha(root), 0.92f);
    EXPECT_FLOAT_EQ(test.text(root).color.a, 1.0f);
    EXPECT_EQ(test.app.world().get<engine::BackgroundColor>(test.panel(root))->color,
              engine::Color::srgb(0.2f, 0.05f, 0.06f, 0.92f))
        << "the whole colour is written";

    // Fading since 2.4 s, with 0.5 s of the 0.6 s fall left.
    test.frame(1500ms);  // 2.5 s
    EXPECT_NEAR(test.text(root).color.a, 0.5f / 0.6f, 1e-5f);

    // 0.125, 0.875, 1.5 and 0.5 have exact binary forms, so the ages add up to 3.0 with no
    // rounding. The end itself counts as over.
    test.frame(500ms);  // 3.0 s
    EXPECT_TRUE(test.roots().empty());
    EXPECT_FALSE(test.app.world().is_alive(root));
}

TEST(Toasts, NewToastReplacesAFadingOneAtOnce) {
    ToastApp test;
    test.show("first");
    test.frame(0ms);
    engine::Entity first = test.only_root();
    // At 2.5 s the first toast is fading but still alive, so its removal below is due to the new
    // message and not to its age.
    test.frame(2500ms);

    test.show("second");
    test.frame(0ms);
    EXPECT_FALSE(test.app.world().is_alive(first));
    engine::Entity second = test.only_root();
    EXPECT_EQ(test.text(second).text, "second");
    EXPECT_EQ(test.text(second).color.a, 0.0f) << "fades in from transparent";
    EXPECT_EQ(test.app.world().get<Toast>(second)->time, 0.0f);
}

TEST(Toasts, StallDespawnsAFreshToastBeforeItIsSeen) {
    ToastApp test;
    test.show("Hello");
    test.frame(0ms);
    engine::Entity root = test.only_root();
    // Takes the age from 0 past 3 s in one step, so the toast goes without a frame at visible
    // alpha.
    test.frame(5s);
    EXPECT_FALSE(test.app.world().is_alive(root));
}

TEST(Toasts, NamedRootOutlivesAScreenTearDownUntilTheNextToast) {
    ToastApp test;
    test.show("Hello", cost_toast_kind);
    test.frame(0ms);
    engine::Entity root = test.only_root();
    engine::Entity panel = test.panel(root);

    // Only requests the change; the next update leaves Home and runs remove_state, which despawns
    // the panel but keeps the named root.
    test.app.world().resource_mut<engine::NextState<GameState>>()->set(GameState::Squads);
    test.frame(0ms);
    EXPECT_FALSE(test.app.world().is_alive(panel));
    ASSERT_TRUE(test.app.world().is_alive(root));

    // Longer than a toast's life, so a root that still aged without its panel would be gone here.
    test.frame(5s);
    EXPECT_TRUE(test.app.world().is_alive(root)) << "an empty root is not aged";
    EXPECT_EQ(test.app.world().get<Toast>(root)->time, 0.0f);

    test.show("Next");
    test.frame(0ms);
    // A new toast clears any old root, including an empty one, so leftovers last no longer than
    // the next message.
    EXPECT_FALSE(test.app.world().is_alive(root));
    EXPECT_EQ(test.text(test.only_root()).text, "Next");
}

TEST(Toasts, TextNamesTheInterfaceFont) {
    ToastApp test;
    const engine::Handle<engine::FontSource> font{3, 1};
    // Replaced before the toast is shown, as the text takes its font handle from the assets when
    // it is built.
    test.app.world().resource_mut<game_state::common::AssetsResource>()->font = font;
    test.show("one");
    test.frame(0ms);
    EXPECT_EQ(test.text(test.only_root()).font, font) << "the interface resolves it once the font is loaded";
}

}  // namespace
}  // namespace velmorin::toast
