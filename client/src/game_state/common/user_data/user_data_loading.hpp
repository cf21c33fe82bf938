#pragma once

// Reading the user data files when the game enters Loading. A missing or
// unreadable file gives nothing; invalid squads or key bindings stop the
// program; an invalid settings file is logged and ignored.

#include "engine/ecs/ecs.hpp"
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"

#include <optional>

namespace velmorin::game_state::common {

std::optional<SquadsFileContent> read_squads_file();
std::optional<KeyboardBindingsResource> read_keyboard_bindings_file();
// Keys missing from the file take the values of `default_settings` of this moment.
std::optional<SettingsResource> read_settings_file();

// The three reads in order, applied to the resources at the entry of Loading; both
// `is_loaded` flags end true, except that a bindings file brings its own: it replaces
// the resource through the commands, after the flag was raised. The settings count as
// modified only when a valid file replaced them.
void setup_loading_user_settings(engine::Commands commands, engine::ResMut<SquadsResource> squads,
                                 engine::ResMut<KeyboardBindingsResource> bindings,
                                 engine::ResMut<SettingsResource> settings);

}  // namespace velmorin::game_state::common
