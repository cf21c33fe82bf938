/*
 * Drives the input plugin with raw key and mouse messages and reads back the button state it
 * keeps. The tests share one rhythm: write messages, run one update, then read. Held state carries
 * over between updates, while the "just" edges last for a single one.
 */
#include "engine/input/input.hpp"

#include "engine/app/app.hpp"
#include "engine/time/time.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A plain struct rather than a fixture, so each test builds its own app and starts with no button
// down.
struct InputApp {
    App app;
    InputApp() {
        app.add_plugin(MinimalPlugins{});
        app.add_plugin(InputPlugin{});
    }
    // Only queues the message; tests call update() before they look at keys().
    void key(KeyCode code, ButtonState state) { app.world().write_message(KeyboardInput{code, {}, state}); }
    const ButtonInput<KeyCode>& keys() { return app.world().resource<ButtonInput<KeyCode>>(); }
};

TEST(Keyboard, JustPressedLastsOneFrameAndHeldStays) {
    InputApp t;
    t.key(KeyCode::Escape, ButtonState::Pressed);
    t.app.update();
    EXPECT_TRUE(t.keys().pressed(KeyCode::Escape));
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::Escape));
    t.app.update();
    EXPECT_TRUE(t.keys().pressed(KeyCode::Escape));
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::Escape));  // held, not newly pressed

    // A repeat is a press message for a key already down: no new "just pressed".
    t.app.world().write_message(KeyboardInput{KeyCode::Escape, {}, ButtonState::Pressed, true});
    t.app.update();
    EXPECT_FALSE(t.keys().just_pressed(KeyCode::Escape));

    t.key(KeyCode::Escape, ButtonState::Released);
    t.app.update();
    EXPECT_FALSE(t.keys().pressed(KeyCode::Escape));
    EXPECT_TRUE(t.keys().just_released(KeyCode::Escape));
    t.app.update();
    EXPECT_FALSE(t.keys().just_released(KeyCode::Escape));
}

// The two edges are recorded separately from the held state, so a quick tap within a frame is not
// lost even though the key ends up.
TEST(Keyboard, PressAndReleaseInOneFrameAreBothSeen) {
    InputApp t;
    t.key(KeyCode::KeyD, ButtonState::Pressed);
    t.key(KeyCode::KeyD, ButtonState::Released);
    // A key without a name is tracked by its native code, so 300 being down says nothing about
    // 301.
    t.key(unidentified_key(300), ButtonState::Pressed);
    t.app.update();
    EXPECT_TRUE(t.keys().just_pressed(KeyCode::KeyD));
    EXPECT_TRUE(t.keys().just_released(KeyCode::KeyD));
    EXPECT_FALSE(t.keys().pressed(KeyCode::KeyD));
    EXPECT_TRUE(t.keys().pressed(unidentified_key(300)));
    EXPECT_FALSE(t.keys().pressed(unidentified_key(301)));
    // A release without a press (focus came back with the key down) is ignored.
    t.key(KeyCode::KeyQ, ButtonState::Released);
    t.app.update();
    EXPECT_FALSE(t.keys().just_released(KeyCode::KeyQ));
}

TEST(Mouse, ButtonsFollowTheirMessages) {
    InputApp t;
    t.app.world().write_message(MouseButtonInput{MouseButton::Left, ButtonState::Pressed});
    t.app.world().write_message(MouseButtonInput{other_mouse_button(7), ButtonState::Pressed});
    t.app.update();
    // Mouse buttons live in their own resource, apart from the keys.
    const auto& buttons = t.app.world().resource<ButtonInput<MouseButton>>();
    EXPECT_TRUE(buttons.just_pressed(MouseButton::Left));
    EXPECT_TRUE(buttons.pressed(other_mouse_button(7)));
    EXPECT_FALSE(buttons.pressed(MouseButton::Right));
}

}  // namespace
