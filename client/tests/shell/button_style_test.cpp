/*
 * Runs the button style in a small engine app and checks the components it leaves on the entities.
 * The first test runs setup_button_style alone, to see the look before any motion; the others use
 * ButtonApp, which adds the whole plugin and a clock set by hand. A test spawns its entities, runs
 * a 0 ms frame so that setup happens with no time passing, then feeds chosen time steps and
 * compares scale and shadow. Once the growth from 0.8 is over, the expected scale is 1 + 0.05 *
 * hover - 0.08 * press.
 */
#include "shell/button_style.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace velmorin::button_style {
namespace {

using namespace std::chrono_literals;

// Far from the style's own faint white, so a test can tell a replaced border colour from a kept
// one.
const engine::Color red = engine::Color::srgb(1.0f, 0.0f, 0.0f, 1.0f);

struct ButtonApp {
    engine::App app;

    ButtonApp() {
        app.insert_resource(engine::Time{});
        app.add_plugin(ButtonStylePlugin{});
    }
    // The delta has to be in place before the update, because the transitions advance by it during
    // that update.
    void frame(engine::Duration delta) {
        app.world().resource_mut<engine::Time>()->delta = delta;
        app.update();
    }
    void set(engine::Entity e, engine::Interaction interaction) { *app.world().get_mut<engine::Interaction>(e) = interaction; }
    // Dereferences the component unchecked, so the entity needs a frame first, in which the style
    // adds its UiTransform.
    float scale(engine::Entity e) { return app.world().get<engine::UiTransform>(e)->scale.x; }
    const engine::ShadowStyle& shadow(engine::Entity e) { return app.world().get<engine::BoxShadow>(e)->shadows.at(0); }
};

// The look given when a button appears, before any motion.
TEST(ButtonStyle, NewButtonGetsTheSharedLookOverItsOwn) {
    engine::App app;
    // With no animation running, the shadow keeps its starting offset of 4 and blur of 8; an
    // animated button at rest has 3 and 6.
    app.add_systems(engine::Update, setup_button_style);
    engine::Entity button = app.world().spawn(engine::Node{}, engine::Button{}, engine::BorderColor::all(red));
    app.update();

    auto& world = app.world();
    EXPECT_EQ(world.get<engine::Node>(button)->border, engine::UiRect::all(engine::px(1.5f)));
    EXPECT_EQ(*world.get<engine::BorderRadius>(button), engine::BorderRadius::all(engine::px(12.0f)));
    EXPECT_EQ(*world.get<engine::BorderColor>(button), engine::BorderColor::all(engine::Color::srgb(1, 1, 1, 0.08f)))
        << "the style replaces the button's own border colour";
    const engine::BoxShadow& shadow = *world.get<engine::BoxShadow>(button);
    ASSERT_EQ(shadow.shadows.size(), 1u);
    EXPECT_EQ(shadow.shadows[0], (engine::ShadowStyle{engine::px(0), engine::px(4), engine::px(0), engine::px(8),
                                                      engine::Color::srgb(0, 0, 0, 0.5f)}));
    EXPECT_EQ(world.get<engine::UiTransform>(button)->scale, glm::vec2(0.8f, 0.8f));
    EXPECT_EQ(*world.get<ButtonAnimation>(button), ButtonAnimation{});

    // Styled once: a later change of its node is the screen's own.
    world.get_mut<engine::Node>(button)->border = engine::UiRect::zero();
    // If setup ran again on the same button, this update would bring the 1.5 px border back.
    app.update();
    EXPECT_EQ(world.get<engine::Node>(button)->border, engine::UiRect::zero());
}

TEST(ButtonStyle, GrowsInThenFollowsHoverAndPress) {
    ButtonApp test;
    engine::Entity button = test.app.world().spawn(engine::Node{}, engine::Button{}, engine::Interaction::None);
    test.frame(0ms);
    EXPECT_FLOAT_EQ(test.scale(button), 0.8f);

    // Growth takes 125 ms in all, so the eased part is 1 - 0.125 = 0.875 here and the scale 0.8 +
    // 0.2 * 0.875 = 0.975.
    test.frame(62500us);  // half way: eased 0.2 * (1 - 0.5^3)
    EXPECT_FLOAT_EQ(test.scale(button), 0.975f);
    test.frame(62500us);
    EXPECT_FLOAT_EQ(test.scale(button), 1.0f);
    EXPECT_FLOAT_EQ(test.shadow(button).y_offset.value, 3.0f);
    EXPECT_FLOAT_EQ(test.shadow(button).blur_radius.value, 6.0f);
    EXPECT_FLOAT_EQ(test.shadow(button).color.a, 0.55f);
    EXPECT_EQ(test.shadow(button).x_offset, engine::px(0));
    EXPECT_EQ(test.shadow(button).spread_radius, engine::px(0));

    test.set(button, engine::Interaction::Hovered);
    // Hover rises by 12 per second: 0.04 * 12 = 0.48, and 1 + 0.05 * 0.48 = 1.024.
    test.frame(40ms);  // hover 0.48
    EXPECT_FLOAT_EQ(test.scale(button), 1.024f);

    struct Step {
        engine::Interaction interaction;
        float scale, shadow_y, shadow_blur;
    };
    // A one-second frame completes every transition at once.
    const Step steps[] = {
        {engine::Interaction::Hovered, 1.05f, 8.0f, 14.0f},
        {engine::Interaction::Pressed, 0.97f, 3.0f, 6.0f},
        {engine::Interaction::Hovered, 1.05f, 8.0f, 14.0f},  // released over the button
        {engine::Interaction::None, 1.0f, 3.0f, 6.0f},
    };
    // The order matters, as each step starts from the pose the one before it left. Pressed ends at
    // 1 + 0.05 - 0.08 = 0.97, so hover counts as full during a press, while the shadow falls back
    // to its resting size.
    for (const Step& step : steps) {
        test.set(button, step.interaction);
        test.frame(1s);
        EXPECT_FLOAT_EQ(test.scale(button), step.scale) << int(step.interaction);
        EXPECT_FLOAT_EQ(test.shadow(button).y_offset.value, step.shadow_y) << int(step.interaction);
        EXPECT_FLOAT_EQ(test.shadow(button).blur_radius.value, step.shadow_blur) << int(step.interaction);
    }

    test.set(button, engine::Interaction::Pressed);
    test.frame(20ms);  // press 0.5, hover 0.24
    // The last step left both amounts at 0, so this also shows hover rising while pressed, at its
    // slower rate: 1 + 0.012 - 0.04 = 0.972.
    EXPECT_FLOAT_EQ(test.scale(button), 1.0f + 0.05f * 0.24f - 0.08f * 0.5f);
}

TEST(ButtonStyle, StaticButtonKeepsItsOwnLookButItsTextIsCentred) {
    ButtonApp test;
    auto& world = test.app.world();
    // An offset of 10 matches none of the style's own values (3, 4 and 8), so an overwritten
    // shadow can't pass unnoticed.
    const engine::BoxShadow own_shadow{{engine::ShadowStyle{.y_offset = engine::px(10)}}};
    engine::Node node;
    node.border = engine::UiRect::all(engine::px(3));
    // Spawned as Hovered, so that a style applied by mistake would show as motion in the
    // one-second frame.
    engine::Entity button =
        world.spawn(node, engine::Button{}, StaticButton{}, engine::Interaction::Hovered, engine::BorderColor::all(red),
                    engine::BorderRadius::all(engine::px(2)), own_shadow);
    engine::Entity label = world.spawn(engine::Node{}, engine::Text{.text = "Play"});
    world.add_child(button, label);
    test.frame(0ms);
    test.frame(1s);

    EXPECT_EQ(world.get<engine::Node>(button)->border, engine::UiRect::all(engine::px(3)));
    EXPECT_EQ(*world.get<engine::BorderColor>(button), engine::BorderColor::all(red));
    EXPECT_EQ(*world.get<engine::BorderRadius>(button), engine::BorderRadius::all(engine::px(2)));
    EXPECT_EQ(*world.get<engine::BoxShadow>(button), own_shadow);
    EXPECT_FALSE(world.has<ButtonAnimation>(button));
    EXPECT_FALSE(world.has<engine::UiTransform>(button)) << "it does not scale on hover";
    EXPECT_EQ(world.get<engine::Text>(label)->justify, engine::JustifyText::Center);
}

TEST(ButtonStyle, StyledNodeTakesTheHoveredLookOfAChildAndOnlyButtonTextsAreCentred) {
    ButtonApp test;
    auto& world = test.app.world();
    // The bar has StyledButton but no Button: it gets the look and motion, but its text is not
    // centred. Its own interaction stays None throughout, so any hover it shows comes from the
    // slot.
    engine::Entity bar = world.spawn(engine::Node{}, StyledButton{}, engine::Interaction::None);
    engine::Entity slot = world.spawn(engine::Node{}, engine::Interaction::Hovered);
    engine::Entity bar_text = world.spawn(engine::Node{}, engine::Text{});
    world.add_child(bar, slot);
    world.add_child(bar, bar_text);

    engine::Entity button = world.spawn(engine::Node{}, engine::Button{}, engine::Interaction::None);
    engine::Entity inner = world.spawn(engine::Node{});
    // Two levels below the button: centring reaches a direct child text only, so this one keeps
    // Left.
    engine::Entity deep_text = world.spawn(engine::Node{}, engine::Text{});
    world.add_child(button, inner);
    world.add_child(inner, deep_text);

    test.frame(0ms);
    test.frame(1s);
    EXPECT_FLOAT_EQ(test.scale(bar), 1.05f);
    EXPECT_FALSE(world.has<ButtonAnimation>(slot));
    EXPECT_EQ(world.get<engine::Text>(bar_text)->justify, engine::JustifyText::Left);
    EXPECT_EQ(world.get<engine::Text>(deep_text)->justify, engine::JustifyText::Left);
    EXPECT_FLOAT_EQ(test.scale(button), 1.0f);

    // The bar has no hover state of its own to hold it up, so it shrinks back as soon as the child
    // is left.
    test.set(slot, engine::Interaction::None);
    test.frame(1s);
    EXPECT_FLOAT_EQ(test.scale(bar), 1.0f);
}

}  // namespace
}  // namespace velmorin::button_style
