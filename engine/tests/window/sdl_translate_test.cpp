/*
 * SDL events are built by hand and passed through the translation functions, with no SDL window or
 * event loop involved. A key event yields a physical code from its scancode, a logical key from
 * its keycode, and text only for certain control keys. Mouse buttons, wheel steps and code points
 * are converted by separate stateless calls. The closing test covers how a window derives logical
 * sizes and cursor positions from physical ones.
 */
#include "engine/window/sdl_translate.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The event starts zeroed, so modifiers and the other unset fields are 0. Type and state are set
// together to agree on press or release.
SDL_KeyboardEvent key_event(SDL_Scancode scancode, SDL_Keycode sym, bool pressed, bool repeat = false) {
    SDL_KeyboardEvent e{};
    e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    e.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.repeat = repeat;
    e.keysym.scancode = scancode;
    e.keysym.sym = sym;
    return e;
}

TEST(SdlTranslate, KeysCarryPhysicalCodeLogicalKeyAndControlText) {
    // An AZERTY layout: the physical KeyQ types 'a'.
    const KeyboardInput a = keyboard_input_from_sdl(key_event(SDL_SCANCODE_Q, SDLK_a, true), true);
    EXPECT_EQ(a.key_code, KeyCode::KeyQ);
    EXPECT_EQ(a.logical_key, (LogicalKey{LogicalKey::Kind::Character, "a"}));
    EXPECT_EQ(a.state, ButtonState::Pressed);
    EXPECT_TRUE(a.text.empty());  // printable text arrives with the text event

    struct Case {
        SDL_Keycode sym;
        LogicalKey::Kind kind;
        const char* text;  // with text input on
    };
    const Case cases[] = {
        {SDLK_RETURN, LogicalKey::Kind::Enter, "\r"},
        {SDLK_KP_ENTER, LogicalKey::Kind::Enter, "\r"},
        {SDLK_BACKSPACE, LogicalKey::Kind::Backspace, "\b"},
        {SDLK_ESCAPE, LogicalKey::Kind::Escape, "\x1b"},
        {SDLK_LSHIFT, LogicalKey::Kind::Shift, ""},
        {SDLK_F5, LogicalKey::Kind::Other, ""},
    };
    for (const Case& c : cases) {
        // The scancode stays at Return for all rows while the keycode changes, so kind and text
        // must come from the keycode. The two checks further down show that text is empty when
        // text input is off or the key is released.
        const KeyboardInput on = keyboard_input_from_sdl(key_event(SDL_SCANCODE_RETURN, c.sym, true), true);
        EXPECT_EQ(on.logical_key.kind, c.kind) << c.sym;
        EXPECT_EQ(on.text, c.text) << c.sym;
        EXPECT_TRUE(keyboard_input_from_sdl(key_event(SDL_SCANCODE_RETURN, c.sym, true), false).text.empty());
        EXPECT_TRUE(keyboard_input_from_sdl(key_event(SDL_SCANCODE_RETURN, c.sym, false), true).text.empty());
    }
    const KeyboardInput repeat = keyboard_input_from_sdl(key_event(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true, true), true);
    EXPECT_TRUE(repeat.repeat);
    EXPECT_EQ(repeat.state, ButtonState::Pressed);
    // A scancode without a named key code is kept inside an unidentified code, so such keys can
    // still be told apart.
    EXPECT_EQ(keyboard_input_from_sdl(key_event(SDL_SCANCODE_MODE, SDLK_MODE, true), false).key_code,
              unidentified_key(SDL_SCANCODE_MODE));
    EXPECT_EQ(logical_key_from_sdl(0x00E9).text, "\xC3\xA9");  // é
}

TEST(SdlTranslate, MouseButtonsAndWheel) {
    EXPECT_EQ(mouse_button_from_sdl(SDL_BUTTON_LEFT), MouseButton::Left);
    EXPECT_EQ(mouse_button_from_sdl(SDL_BUTTON_RIGHT), MouseButton::Right);
    EXPECT_EQ(mouse_button_from_sdl(SDL_BUTTON_MIDDLE), MouseButton::Middle);
    EXPECT_EQ(mouse_button_from_sdl(SDL_BUTTON_X1), MouseButton::Back);
    // Button 9 has no name of its own, so its number is carried along.
    EXPECT_EQ(mouse_button_from_sdl(9), other_mouse_button(9));
    SDL_MouseWheelEvent wheel{};
    wheel.preciseY = 1.5f;
    wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    EXPECT_EQ(mouse_wheel_from_sdl(wheel).unit, MouseScrollUnit::Line);
    EXPECT_FLOAT_EQ(mouse_wheel_from_sdl(wheel).y, 1.5f);
    // Flipped means the system reports the scroll direction reversed, so the sign is turned back
    // and 1.5 becomes -1.5.
    wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_FLOAT_EQ(mouse_wheel_from_sdl(wheel).y, -1.5f);
}

TEST(SdlTranslate, Utf8Encoding) {
    // These take one, three and four bytes. Surrogates such as 0xD800 and values above 0x10FFFF
    // are not valid characters, so they give an empty string instead of malformed UTF-8.
    EXPECT_EQ(utf8_from_code_point('A'), "A");
    EXPECT_EQ(utf8_from_code_point(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(utf8_from_code_point(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_from_code_point(0xD800), "");
    EXPECT_EQ(utf8_from_code_point(0x110000), "");
}

}  // namespace

#include "engine/window/window.hpp"

namespace {

TEST(WindowResolution, LogicalSizeAndCursorFollowTheScaleAndItsOverride) {
    Window window;
    window.resolution.physical_width = 2560;
    window.resolution.physical_height = 1440;
    window.resolution.scale_factor = 2.0f;
    EXPECT_FLOAT_EQ(window.resolution.width(), 1280.0f);
    EXPECT_FLOAT_EQ(window.resolution.height(), 720.0f);
    window.physical_cursor = glm::vec2(300, 100);
    EXPECT_EQ(*window.cursor_position(), glm::vec2(150, 50));
    EXPECT_EQ(*window.physical_cursor_position(), glm::vec2(300, 100));
    window.resolution.scale_factor_override = 1.25f;
    // The override replaces the window's factor instead of multiplying it: 2560 / 1.25 = 2048, and
    // the cursor becomes (300 / 1.25, 100 / 1.25) = (240, 80).
    EXPECT_FLOAT_EQ(window.resolution.width(), 2048.0f);
    EXPECT_EQ(*window.cursor_position(), glm::vec2(240, 80));
    window.resolution.scale_factor_override = 0.0f;  // ignored: the window's own factor holds
    EXPECT_FLOAT_EQ(window.resolution.width(), 1280.0f);
    window.physical_cursor.reset();  // the pointer left the window
    EXPECT_FALSE(window.cursor_position());
    EXPECT_FALSE(window.is_drawable_empty());
    // One zero side is enough to make the drawable empty; the width is still 2560.
    window.resolution.physical_height = 0;
    EXPECT_TRUE(window.is_drawable_empty());
}

}  // namespace
