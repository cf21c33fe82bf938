/*
 * Translates SDL2 key, mouse button and wheel values into the engine's input types, without
 * keeping state between calls. A key event passes through the logical key lookup, which uses the
 * UTF-8 encoder for printable keys. The `window` field of the results is not set here; the caller
 * that knows the windows fills it in.
 */
#include "engine/window/sdl_translate.hpp"

namespace engine {

// Encodes one code point in one to four bytes. U+20AC takes the three-byte branch and gives E2 82
// AC: the top four bits, then two groups of six. Surrogates and values from 0x110000 up give an
// empty string.
std::string utf8_from_code_point(std::uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c < 0xE000) return {};  // a lone surrogate is no character
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// Left and right modifiers share one kind, as do both Enter keys; the key code in `KeyboardInput`
// is what still tells them apart.
LogicalKey logical_key_from_sdl(SDL_Keycode sym) {
    using K = LogicalKey::Kind;
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return {K::Enter, {}};
        case SDLK_BACKSPACE: return {K::Backspace, {}};
        case SDLK_TAB: return {K::Tab, {}};
        case SDLK_ESCAPE: return {K::Escape, {}};
        case SDLK_SPACE: return {K::Space, " "};
        case SDLK_DELETE: return {K::Delete, {}};
        case SDLK_LEFT: return {K::ArrowLeft, {}};
        case SDLK_RIGHT: return {K::ArrowRight, {}};
        case SDLK_UP: return {K::ArrowUp, {}};
        case SDLK_DOWN: return {K::ArrowDown, {}};
        case SDLK_HOME: return {K::Home, {}};
        case SDLK_END: return {K::End, {}};
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return {K::Shift, {}};
        case SDLK_LCTRL:
        case SDLK_RCTRL: return {K::Control, {}};
        case SDLK_LALT:
        case SDLK_RALT: return {K::Alt, {}};
        case SDLK_LGUI:
        case SDLK_RGUI: return {K::Super, {}};
        default: break;
    }
    // Printable keys carry the code point of their unshifted character.
    if (sym >= 0x20 && sym != 0x7F && !(sym & SDLK_SCANCODE_MASK)) return {K::Character, utf8_from_code_point(std::uint32_t(sym))};
    // Keys without a character, such as the function keys, have SDL's scancode bit set in their
    // key code and end up here.
    return {K::Other, {}};
}

KeyboardInput keyboard_input_from_sdl(const SDL_KeyboardEvent& event, bool text_input) {
    KeyboardInput out;
    // The key code comes from the scancode, so it names the physical position, while the logical
    // key below follows the active keyboard layout.
    out.key_code = key_code_from_scancode(std::uint32_t(event.keysym.scancode));
    out.logical_key = logical_key_from_sdl(event.keysym.sym);
    out.state = event.state == SDL_PRESSED ? ButtonState::Pressed : ButtonState::Released;
    out.repeat = event.repeat != 0;
    // Keys that type control characters get them here; printable text comes
    // with the text event that follows the key press.
    if (text_input && out.state == ButtonState::Pressed) {
        switch (out.logical_key.kind) {
            case LogicalKey::Kind::Enter: out.text = "\r"; break;
            case LogicalKey::Kind::Backspace: out.text = "\b"; break;
            case LogicalKey::Kind::Tab: out.text = "\t"; break;
            case LogicalKey::Kind::Escape: out.text = "\x1b"; break;
            case LogicalKey::Kind::Delete: out.text = "\x7f"; break;
            default: break;
        }
    }
    return out;
}

MouseButton mouse_button_from_sdl(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        // Further buttons keep their SDL number, so they stay distinct from each other.
        default: return other_mouse_button(button);
    }
}

MouseWheel mouse_wheel_from_sdl(const SDL_MouseWheelEvent& event) {
    // SDL2 reports wheels in lines (notches); fractional on smooth devices.
    const float flip = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
    MouseWheel out;
    out.unit = MouseScrollUnit::Line;
    out.x = event.preciseX * flip;
    out.y = event.preciseY * flip;
    return out;
}

}  // namespace engine
