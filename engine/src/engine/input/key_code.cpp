/*
 * Converts between KeyCode values, their text names and SDL scan codes. The names table is indexed
 * by the enum's numeric value, so key_code_name is a lookup and key_code_from_name a search in the
 * same array. Scan codes go the other way only: consecutive runs are mapped by arithmetic, the
 * rest through a pair table, and what neither covers is packed into an unidentified KeyCode that
 * still carries its native code. Nothing here changes after initialisation; the functions depend
 * only on their arguments and on the order of the enumerators.
 */
#include "engine/input/key_code.hpp"

#include <SDL2/SDL_scancode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace engine {
namespace {

// Position is meaning here: entry i must be the name of the enumerator with value i, so this list
// follows the order of KeyCode exactly. KeyA is entry 19 in both, for instance. A key added to the
// enum needs its string at the same place; a string left out would shift the names after it and
// leave an empty view at the end.
constexpr std::array<std::string_view, named_key_count> names{
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Equal", "IntlBackslash", "IntlRo", "IntlYen",
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
    "Minus", "Period", "Quote", "Semicolon", "Slash",
    "AltLeft", "AltRight", "Backspace", "CapsLock", "ContextMenu", "ControlLeft", "ControlRight", "Enter",
    "SuperLeft", "SuperRight", "ShiftLeft", "ShiftRight", "Space", "Tab",
    "Convert", "KanaMode", "Lang1", "Lang2", "Lang3", "Lang4", "Lang5", "NonConvert",
    "Delete", "End", "Help", "Home", "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp",
    "NumLock", "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8",
    "Numpad9", "NumpadAdd", "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma", "NumpadDecimal",
    "NumpadDivide", "NumpadEnter", "NumpadEqual", "NumpadHash", "NumpadMemoryAdd", "NumpadMemoryClear",
    "NumpadMemoryRecall", "NumpadMemoryStore", "NumpadMemorySubtract", "NumpadMultiply", "NumpadParenLeft",
    "NumpadParenRight", "NumpadStar", "NumpadSubtract",
    "Escape", "Fn", "FnLock", "PrintScreen", "ScrollLock", "Pause",
    "BrowserBack", "BrowserFavorites", "BrowserForward", "BrowserHome", "BrowserRefresh", "BrowserSearch",
    "BrowserStop", "Eject", "LaunchApp1", "LaunchApp2", "LaunchMail", "MediaPlayPause", "MediaSelect", "MediaStop",
    "MediaTrackNext", "MediaTrackPrevious",
    "Power", "Sleep", "AudioVolumeDown", "AudioVolumeMute", "AudioVolumeUp", "WakeUp",
    "Meta", "Hyper", "Turbo",
    "Abort", "Resume", "Suspend", "Again", "Copy", "Cut", "Find", "Open", "Paste", "Props", "Select", "Undo",
    "Hiragana", "Katakana",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17",
    "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27", "F28", "F29", "F30", "F31", "F32", "F33",
    "F34", "F35",
};
// The array's size comes from named_key_count, which is F35 + 1, so this trips when enumerators
// are added or removed up to F35. It is the prompt to bring the strings above into line before
// changing the number.
static_assert(names.size() == 194);

// Steps n places along the enum from `first`. It is right only while the run is consecutive in
// KeyCode and n stays within it: KeyA is 19, so offset(KeyA, 2) is 21, which is KeyC. Reordering
// letters, digits, keypad digits or function keys in the enum would break the range mappings
// below.
KeyCode offset(KeyCode first, int n) { return static_cast<KeyCode>(static_cast<std::uint32_t>(first) + n); }

}  // namespace

// One unsigned comparison covers every value without a name. Unidentified keys have the top bit
// set, so their index is at least 0x80000000 and far beyond the table. The returned view points at
// a string literal and stays valid for the whole program.
std::string_view key_code_name(KeyCode key) {
    const auto index = static_cast<std::uint32_t>(key);
    return index < named_key_count ? names[index] : std::string_view("Unidentified");
}

// Linear search over the table; the distance from its start is the enumerator's value, so "Digit0"
// found at entry 5 gives KeyCode 5. The text "Unidentified" is not an entry and yields nullopt,
// which means only named keys survive a round trip through text: the native code of an
// unidentified key is not part of its name.
std::optional<KeyCode> key_code_from_name(std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<KeyCode>(it - names.begin());
}

// Tries the consecutive runs first, then the table, and falls back to an unidentified key, so each
// input gives some KeyCode and there is no failure value. The result depends on the key's
// position, not on the character that the user's layout puts there.
KeyCode key_code_from_scancode(std::uint32_t scancode) {
    const auto s = static_cast<SDL_Scancode>(scancode);
    // SDL numbers the letters consecutively from A = 4, in the same order as the enum. Scan code 6
    // gives 6 - 4 = 2 and therefore KeyC.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return offset(KeyCode::KeyA, s - SDL_SCANCODE_A);
    // SDL places 0 after 9, while the enum places Digit0 before Digit1. The run therefore covers 1
    // to 9 only, and 0 has its own row in the table. Scan code 34 gives 34 - 30 = 4, and Digit1
    // plus 4 is Digit5.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return offset(KeyCode::Digit1, s - SDL_SCANCODE_1);
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return offset(KeyCode::F1, s - SDL_SCANCODE_F1);
    // SDL keeps F13 to F24 in a separate block from F1 to F12, hence two ranges although the enum
    // has a single run. F25 to F35 exist as names, but no scan code is mapped to them here.
    if (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24) return offset(KeyCode::F13, s - SDL_SCANCODE_F13);
    // The keypad has the same order as the digit row, with 0 after 9, so KP_0 is a table row as
    // well.
    if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return offset(KeyCode::Numpad1, s - SDL_SCANCODE_KP_1);
    // Several scan codes may share one KeyCode: MUTE and AUDIOMUTE both give AudioVolumeMute, and
    // BACKSLASH and NONUSHASH both give Backslash. The mapping therefore cannot be inverted to
    // recover a scan code. Each scan code should appear once, because the search stops at the
    // first match.
    static const std::pair<SDL_Scancode, KeyCode> table[] = {
        {SDL_SCANCODE_0, KeyCode::Digit0},
        {SDL_SCANCODE_RETURN, KeyCode::Enter},
        {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
        {SDL_SCANCODE_TAB, KeyCode::Tab},
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_MINUS, KeyCode::Minus},
        {SDL_SCANCODE_EQUALS, KeyCode::Equal},
        {SDL_SCANCODE_LEFTBRACKET, KeyCode::BracketLeft},
        {SDL_SCANCODE_RIGHTBRACKET, KeyCode::BracketRight},
        {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
        {SDL_SCANCODE_NONUSHASH, KeyCode::Backslash},  // the ISO key in the same place
        {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
        {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote},
        {SDL_SCANCODE_GRAVE, KeyCode::Backquote},
        {SDL_SCANCODE_COMMA, KeyCode::Comma},
        {SDL_SCANCODE_PERIOD, KeyCode::Period},
        {SDL_SCANCODE_SLASH, KeyCode::Slash},
        {SDL_SCANCODE_CAPSLOCK, KeyCode::CapsLock},
        {SDL_SCANCODE_PRINTSCREEN, KeyCode::PrintScreen},
        {SDL_SCANCODE_SCROLLLOCK, KeyCode::ScrollLock},
        {SDL_SCANCODE_PAUSE, KeyCode::Pause},
        {SDL_SCANCODE_INSERT, KeyCode::Insert},
        {SDL_SCANCODE_HOME, KeyCode::Home},
        {SDL_SCANCODE_PAGEUP, KeyCode::PageUp},
        {SDL_SCANCODE_DELETE, KeyCode::Delete},
        {SDL_SCANCODE_END, KeyCode::End},
        {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
        {SDL_SCANCODE_RIGHT, KeyCode::ArrowRight},
        {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft},
        {SDL_SCANCODE_DOWN, KeyCode::ArrowDown},
        {SDL_SCANCODE_UP, KeyCode::ArrowUp},
        {SDL_SCANCODE_NUMLOCKCLEAR, KeyCode::NumLock},
        {SDL_SCANCODE_KP_DIVIDE, KeyCode::NumpadDivide},
        {SDL_SCANCODE_KP_MULTIPLY, KeyCode::NumpadMultiply},
        {SDL_SCANCODE_KP_MINUS, KeyCode::NumpadSubtract},
        {SDL_SCANCODE_KP_PLUS, KeyCode::NumpadAdd},
        {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter},
        {SDL_SCANCODE_KP_0, KeyCode::Numpad0},
        {SDL_SCANCODE_KP_PERIOD, KeyCode::NumpadDecimal},
        {SDL_SCANCODE_NONUSBACKSLASH, KeyCode::IntlBackslash},
        {SDL_SCANCODE_APPLICATION, KeyCode::ContextMenu},
        {SDL_SCANCODE_POWER, KeyCode::Power},
        {SDL_SCANCODE_KP_EQUALS, KeyCode::NumpadEqual},
        {SDL_SCANCODE_HELP, KeyCode::Help},
        {SDL_SCANCODE_SELECT, KeyCode::Select},
        {SDL_SCANCODE_AGAIN, KeyCode::Again},
        {SDL_SCANCODE_UNDO, KeyCode::Undo},
        {SDL_SCANCODE_CUT, KeyCode::Cut},
        {SDL_SCANCODE_COPY, KeyCode::Copy},
        {SDL_SCANCODE_PASTE, KeyCode::Paste},
        {SDL_SCANCODE_FIND, KeyCode::Find},
        {SDL_SCANCODE_MUTE, KeyCode::AudioVolumeMute},
        {SDL_SCANCODE_VOLUMEUP, KeyCode::AudioVolumeUp},
        {SDL_SCANCODE_VOLUMEDOWN, KeyCode::AudioVolumeDown},
        {SDL_SCANCODE_KP_COMMA, KeyCode::NumpadComma},
        {SDL_SCANCODE_INTERNATIONAL1, KeyCode::IntlRo},
        {SDL_SCANCODE_INTERNATIONAL2, KeyCode::KanaMode},
        {SDL_SCANCODE_INTERNATIONAL3, KeyCode::IntlYen},
        {SDL_SCANCODE_INTERNATIONAL4, KeyCode::Convert},
        {SDL_SCANCODE_INTERNATIONAL5, KeyCode::NonConvert},
        {SDL_SCANCODE_LANG1, KeyCode::Lang1},
        {SDL_SCANCODE_LANG2, KeyCode::Lang2},
        {SDL_SCANCODE_LANG3, KeyCode::Lang3},
        {SDL_SCANCODE_LANG4, KeyCode::Lang4},
        {SDL_SCANCODE_LANG5, KeyCode::Lang5},
        {SDL_SCANCODE_KP_LEFTPAREN, KeyCode::NumpadParenLeft},
        {SDL_SCANCODE_KP_RIGHTPAREN, KeyCode::NumpadParenRight},
        {SDL_SCANCODE_KP_BACKSPACE, KeyCode::NumpadBackspace},
        {SDL_SCANCODE_KP_HASH, KeyCode::NumpadHash},
        {SDL_SCANCODE_KP_MEMSTORE, KeyCode::NumpadMemoryStore},
        {SDL_SCANCODE_KP_MEMRECALL, KeyCode::NumpadMemoryRecall},
        {SDL_SCANCODE_KP_MEMCLEAR, KeyCode::NumpadMemoryClear},
        {SDL_SCANCODE_KP_MEMADD, KeyCode::NumpadMemoryAdd},
        {SDL_SCANCODE_KP_MEMSUBTRACT, KeyCode::NumpadMemorySubtract},
        {SDL_SCANCODE_KP_CLEAR, KeyCode::NumpadClear},
        {SDL_SCANCODE_KP_CLEARENTRY, KeyCode::NumpadClearEntry},
        {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft},
        {SDL_SCANCODE_LSHIFT, KeyCode::ShiftLeft},
        {SDL_SCANCODE_LALT, KeyCode::AltLeft},
        {SDL_SCANCODE_LGUI, KeyCode::SuperLeft},
        {SDL_SCANCODE_RCTRL, KeyCode::ControlRight},
        {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
        {SDL_SCANCODE_RALT, KeyCode::AltRight},
        {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
        {SDL_SCANCODE_AUDIONEXT, KeyCode::MediaTrackNext},
        {SDL_SCANCODE_AUDIOPREV, KeyCode::MediaTrackPrevious},
        {SDL_SCANCODE_AUDIOSTOP, KeyCode::MediaStop},
        {SDL_SCANCODE_AUDIOPLAY, KeyCode::MediaPlayPause},
        {SDL_SCANCODE_AUDIOMUTE, KeyCode::AudioVolumeMute},
        {SDL_SCANCODE_MEDIASELECT, KeyCode::MediaSelect},
        {SDL_SCANCODE_MAIL, KeyCode::LaunchMail},
        {SDL_SCANCODE_CALCULATOR, KeyCode::LaunchApp2},
        {SDL_SCANCODE_COMPUTER, KeyCode::LaunchApp1},
        {SDL_SCANCODE_AC_SEARCH, KeyCode::BrowserSearch},
        {SDL_SCANCODE_AC_HOME, KeyCode::BrowserHome},
        {SDL_SCANCODE_AC_BACK, KeyCode::BrowserBack},
        {SDL_SCANCODE_AC_FORWARD, KeyCode::BrowserForward},
        {SDL_SCANCODE_AC_STOP, KeyCode::BrowserStop},
        {SDL_SCANCODE_AC_REFRESH, KeyCode::BrowserRefresh},
        {SDL_SCANCODE_AC_BOOKMARKS, KeyCode::BrowserFavorites},
        {SDL_SCANCODE_EJECT, KeyCode::Eject},
        {SDL_SCANCODE_SLEEP, KeyCode::Sleep},
    };
    for (const auto& [from, to] : table)
        if (from == s) return to;
    // Sets the top bit and keeps the low 31 bits, so different unmapped keys remain different
    // values and native_code() returns the number again. Scan code 300 (0x12C) becomes 0x8000012C.
    return unidentified_key(scancode);
}

}  // namespace engine
