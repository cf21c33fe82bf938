#pragma once
// Physical keys, named by their position on a US keyboard. Keys the window
// library reports but that have no name here are Unidentified, carrying the
// native scan code.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class KeyCode : std::uint32_t {
    Backquote, Backslash, BracketLeft, BracketRight, Comma,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Equal, IntlBackslash, IntlRo, IntlYen,
    KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
    KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
    Minus, Period, Quote, Semicolon, Slash,
    AltLeft, AltRight, Backspace, CapsLock, ContextMenu, ControlLeft, ControlRight, Enter,
    SuperLeft, SuperRight, ShiftLeft, ShiftRight, Space, Tab,
    Convert, KanaMode, Lang1, Lang2, Lang3, Lang4, Lang5, NonConvert,
    Delete, End, Help, Home, Insert, PageDown, PageUp, ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
    NumLock, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadBackspace, NumpadClear, NumpadClearEntry, NumpadComma, NumpadDecimal, NumpadDivide,
    NumpadEnter, NumpadEqual, NumpadHash, NumpadMemoryAdd, NumpadMemoryClear, NumpadMemoryRecall,
    NumpadMemoryStore, NumpadMemorySubtract, NumpadMultiply, NumpadParenLeft, NumpadParenRight, NumpadStar,
    NumpadSubtract,
    Escape, Fn, FnLock, PrintScreen, ScrollLock, Pause,
    BrowserBack, BrowserFavorites, BrowserForward, BrowserHome, BrowserRefresh, BrowserSearch, BrowserStop,
    Eject, LaunchApp1, LaunchApp2, LaunchMail, MediaPlayPause, MediaSelect, MediaStop, MediaTrackNext,
    MediaTrackPrevious,
    Power, Sleep, AudioVolumeDown, AudioVolumeMute, AudioVolumeUp, WakeUp,
    Meta, Hyper, Turbo,
    Abort, Resume, Suspend, Again, Copy, Cut, Find, Open, Paste, Props, Select, Undo,
    Hiragana, Katakana,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18,
    F19, F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30, F31, F32, F33, F34, F35,

    // Not a name: Unidentified keys are this bit plus the native scan code.
    UnidentifiedBit = 0x8000'0000u,
};

inline constexpr std::uint32_t named_key_count = static_cast<std::uint32_t>(KeyCode::F35) + 1;

constexpr KeyCode unidentified_key(std::uint32_t native_code) {
    return static_cast<KeyCode>(static_cast<std::uint32_t>(KeyCode::UnidentifiedBit) | (native_code & 0x7fff'ffffu));
}
constexpr bool is_unidentified(KeyCode key) {
    return (static_cast<std::uint32_t>(key) & static_cast<std::uint32_t>(KeyCode::UnidentifiedBit)) != 0;
}
constexpr std::uint32_t native_code(KeyCode key) { return static_cast<std::uint32_t>(key) & 0x7fff'ffffu; }

// "KeyA", ... ; "Unidentified" for unidentified keys.
std::string_view key_code_name(KeyCode key);
// Exact, case-sensitive; "Unidentified" is refused.
std::optional<KeyCode> key_code_from_name(std::string_view name);

// From the window library's (SDL2's) scan code.
KeyCode key_code_from_scancode(std::uint32_t scancode);

}  // namespace engine
