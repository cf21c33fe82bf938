/*
 * Saves settings, squads and key bindings directly from the system that notices the change, with
 * no writer resource in between. Whichever field changed, the whole resource is encoded and passed
 * on under its file's key.
 */
#include "game_state/common/user_data_savers.hpp"

#include "util/user_data.hpp"

namespace velmorin::game_state::common {

void save_settings(engine::Res<SettingsResource> settings) {
    if (!settings.is_modified()) return;
    util::save_user_data(settings_key, encode_settings(*settings));
}

void handle_resource_change(engine::Res<SquadsResource> squads) {
    if (!squads.is_changed()) return;
    util::save_user_data(squads_key, encode_squads(*squads));
}

void handle_keyboard_settings_change(engine::Res<KeyboardBindingsResource> bindings) {
    if (!bindings.is_changed()) return;
    util::save_user_data(keyboard_bindings_key, encode_keyboard_bindings(*bindings));
}

}  // namespace velmorin::game_state::common
