/*
 * Folds raw key and mouse-button messages into button states that can be queried, and registers
 * the input resources, messages and systems.
 */
#include "engine/input/input.hpp"

#include "engine/app/app.hpp"

namespace engine {

void keyboard_input_system(ResMut<ButtonInput<KeyCode>> keys, MessageReader<KeyboardInput> events) {
    // Must precede the reading, so the just-lists hold only this run's changes. Bypassing change
    // detection keeps a frame without events from counting as a change.
    keys.bypass_change_detection().clear();
    for (const KeyboardInput& event : events.read()) {
        // A repeat of a held key adds nothing, because press() ignores inputs already down.
        if (event.state == ButtonState::Pressed) keys->press(event.key_code);
        else keys->release(event.key_code);
    }
}

void mouse_button_input_system(ResMut<ButtonInput<MouseButton>> buttons, MessageReader<MouseButtonInput> events) {
    buttons.bypass_change_detection().clear();
    for (const MouseButtonInput& event : events.read()) {
        if (event.state == ButtonState::Pressed) buttons->press(event.button);
        else buttons->release(event.button);
    }
}

void InputPlugin::build(App& app) const {
    app.init_resource<ButtonInput<KeyCode>>();
    app.init_resource<ButtonInput<MouseButton>>();
    app.init_resource<TextInputEnabled>();
    app.add_message<KeyboardInput>();
    app.add_message<MouseButtonInput>();
    app.add_message<MouseWheel>();
    app.add_message<MouseMotion>();
    app.add_message<CursorMoved>();
    app.add_systems(PreUpdate, systems(system<keyboard_input_system>(), system<mouse_button_input_system>())
                                   .in_set(InputSet::Read));
}

}  // namespace engine
