/*
 * Checks the key code table in both directions, code to name and name to code, and the mapping
 * from SDL scancodes onto it. Scancodes without a named key keep their number inside an
 * unidentified code, so they stay distinct from each other and from the named keys.
 */
#include "engine/input/key_code.hpp"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace engine;

namespace {

// Walks the codes from 0 to named_key_count - 1, so they must be contiguous. The set catches two
// codes sharing a name, and the reverse lookup catches a name leading to another code.
TEST(KeyCode, The194NamesRoundTripExactly) {
    std::set<std::string_view> seen;
    for (std::uint32_t i = 0; i < named_key_count; ++i) {
        const auto key = static_cast<KeyCode>(i);
        const std::string_view name = key_code_name(key);
        EXPECT_TRUE(seen.insert(name).second) << name;
        ASSERT_EQ(key_code_from_name(name), key) << name;
    }
    EXPECT_EQ(seen.size(), 194u);
    EXPECT_EQ(key_code_from_name("F35"), KeyCode::F35);
    EXPECT_EQ(key_code_from_name("SuperLeft"), KeyCode::SuperLeft);
    // Matching is exact: wrong case, short forms, a trailing space and the empty string are
    // refused, as is F36, one past the last function key. "Unidentified" is refused too, since it
    // names no single key.
    for (const char* refused : {"keyd", "KEYD", "d", "D", "Left", "Unidentified", "", "KeyD ", "OSLeft", "F36"})
        EXPECT_FALSE(key_code_from_name(refused)) << refused;
}

TEST(KeyCode, ScanCodesMapToPhysicalNames) {
    // SDL scancodes describe positions on the keyboard, so the expected names do not depend on the
    // user's layout.
    const std::pair<SDL_Scancode, const char*> cases[] = {
        {SDL_SCANCODE_A, "KeyA"},
        {SDL_SCANCODE_Q, "KeyQ"},
        {SDL_SCANCODE_Z, "KeyZ"},
        {SDL_SCANCODE_1, "Digit1"},
        {SDL_SCANCODE_0, "Digit0"},
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_RETURN, "Enter"},
        {SDL_SCANCODE_BACKSPACE, "Backspace"},
        {SDL_SCANCODE_RIGHT, "ArrowRight"},
        {SDL_SCANCODE_LEFT, "ArrowLeft"},
        {SDL_SCANCODE_GRAVE, "Backquote"},
        {SDL_SCANCODE_APOSTROPHE, "Quote"},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDL_SCANCODE_LGUI, "SuperLeft"},
        {SDL_SCANCODE_RALT, "AltRight"},
        {SDL_SCANCODE_APPLICATION, "ContextMenu"},
        {SDL_SCANCODE_KP_0, "Numpad0"},
        {SDL_SCANCODE_KP_9, "Numpad9"},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
        {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
        {SDL_SCANCODE_F1, "F1"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_F13, "F13"},
        {SDL_SCANCODE_F24, "F24"},
        {SDL_SCANCODE_INTERNATIONAL3, "IntlYen"},
        {SDL_SCANCODE_AC_BACK, "BrowserBack"},
        {SDL_SCANCODE_AUDIOPLAY, "MediaPlayPause"},
    };
    for (const auto& [scancode, name] : cases) EXPECT_EQ(key_code_name(key_code_from_scancode(scancode)), name) << name;
}

TEST(KeyCode, OtherScanCodesAreUnidentifiedWithTheirCode) {
    // Covers two scancodes that SDL names and two plain numbers; each must come back unchanged
    // from native_code.
    for (std::uint32_t scancode : {std::uint32_t(SDL_SCANCODE_MODE), std::uint32_t(SDL_SCANCODE_UNKNOWN), 400u, 511u}) {
        const KeyCode key = key_code_from_scancode(scancode);
        EXPECT_TRUE(is_unidentified(key)) << scancode;
        EXPECT_EQ(native_code(key), scancode);
        EXPECT_EQ(key_code_name(key), "Unidentified");
    }
    // Equal when kind and value match.
    EXPECT_EQ(unidentified_key(400), key_code_from_scancode(400));
    EXPECT_NE(unidentified_key(400), unidentified_key(401));
    // Code 0 must not be mistaken for a named key: the kind takes part in the comparison, not just
    // the number.
    EXPECT_NE(unidentified_key(0), KeyCode::Backquote);
    EXPECT_FALSE(is_unidentified(KeyCode::F35));
}

}  // namespace
