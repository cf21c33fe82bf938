#pragma once
// Keyboard and mouse input as resources and messages. The window backend
// writes the raw messages (KeyboardInput, MouseButtonInput...); the input
// systems, first thing in PreUpdate, fold them into the ButtonInput states.
#include "engine/ecs/ecs.hpp"
#include "engine/input/key_code.hpp"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class App;

// Pressed state plus what changed this frame.
template <class T>
class ButtonInput {
public:
    void press(T input) {
        if (!contains(pressed_, input)) {
            pressed_.push_back(input);
            just_pressed_.push_back(input);
        }
    }
    void release(T input) {
        if (erase(pressed_, input)) just_released_.push_back(input);
    }
    void release_all() {
        for (T input : pressed_) just_released_.push_back(input);
        pressed_.clear();
    }
    bool pressed(T input) const { return contains(pressed_, input); }
    bool just_pressed(T input) const { return contains(just_pressed_, input); }
    bool just_released(T input) const { return contains(just_released_, input); }
    bool any_pressed(std::initializer_list<T> inputs) const {
        return std::any_of(inputs.begin(), inputs.end(), [&](T i) { return pressed(i); });
    }
    const std::vector<T>& get_pressed() const { return pressed_; }
    const std::vector<T>& get_just_pressed() const { return just_pressed_; }
    const std::vector<T>& get_just_released() const { return just_released_; }
    // Start of a frame: the "just" lists are emptied, the held state stays.
    void clear() {
        just_pressed_.clear();
        just_released_.clear();
    }

private:
    static bool contains(const std::vector<T>& list, T input) {
        return std::find(list.begin(), list.end(), input) != list.end();
    }
    static bool erase(std::vector<T>& list, T input) {
        auto it = std::find(list.begin(), list.end(), input);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }
    std::vector<T> pressed_, just_pressed_, just_released_;
};

enum class ButtonState : std::uint8_t { Pressed, Released };

// The layout's meaning of a key. `text` holds the character for Character.
struct LogicalKey {
    enum class Kind : std::uint8_t {
        Character, Enter, Backspace, Tab, Escape, Space, Delete, ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
        Home, End, Shift, Control, Alt, Super, Other,
    };
    Kind kind = Kind::Other;
    std::string text;
    friend bool operator==(const LogicalKey&, const LogicalKey&) = default;
};

struct KeyboardInput {
    KeyCode key_code = KeyCode::Escape;
    LogicalKey logical_key;
    ButtonState state = ButtonState::Pressed;
    bool repeat = false;  // repeats also count as presses
    // UTF-8 the key produced while text input is on (may be several characters
    // or a control character); empty otherwise.
    std::string text;
    Entity window = Entity::placeholder();
};

enum class MouseButton : std::uint16_t { Left, Right, Middle, Back, Forward, Other = 0x100 };
constexpr MouseButton other_mouse_button(std::uint8_t n) {
    return static_cast<MouseButton>(static_cast<std::uint16_t>(MouseButton::Other) | n);
}

struct MouseButtonInput {
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Pressed;
    Entity window = Entity::placeholder();
};

enum class MouseScrollUnit : std::uint8_t { Line, Pixel };

struct MouseWheel {
    MouseScrollUnit unit = MouseScrollUnit::Line;
    float x = 0.0f;
    float y = 0.0f;  // positive: away from the user
    Entity window = Entity::placeholder();
};

// Raw pointer motion, as the window system reports it.
struct MouseMotion {
    glm::vec2 delta{0.0f};
};

struct CursorMoved {
    Entity window = Entity::placeholder();
    glm::vec2 position{0.0f};  // logical pixels from the top-left
};

// Whether keys produce text (the text-input screen turns it on).
struct TextInputEnabled {
    bool enabled = false;
};

void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> events);
void mouse_button_input_system(ResMut<ButtonInput<MouseButton>> buttons, MessageReader<MouseButtonInput> events);

enum class InputSet : std::uint8_t { Read };

struct InputPlugin {
    void build(App& app) const;
};

}  // namespace engine
