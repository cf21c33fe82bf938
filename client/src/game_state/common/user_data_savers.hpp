#pragma once

// The systems that write the user data files back, each only when its resource
// was modified since the system last ran.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/keyboard_bindings.hpp"
#include "game_state/common/settings_resource.hpp"
#include "game_state/common/squads_resource.hpp"

namespace velmorin::game_state::common {

// Creation of the resource does not count: the default is never written by itself.
void save_settings(engine::Res<SettingsResource> settings);

// Any write counts, creation included, so each instance writes on its first run.
void handle_resource_change(engine::Res<SquadsResource> squads);
void handle_keyboard_settings_change(engine::Res<KeyboardBindingsResource> bindings);

// One saver instance per state, each with its own record of its previous run.
template <class State>
void add_squad_savers(engine::App& app, State squads, State squad_edition, State hero_edition) {
    for (State state : {squads, squad_edition, hero_edition}) {
        app.add_systems(engine::Update, engine::system<handle_resource_change>().run_if(engine::in_state(state)));
    }
}

template <class State>
void add_keyboard_bindings_saver(engine::App& app, State key_board_settings_edition) {
    app.add_systems(engine::Update, engine::system<handle_keyboard_settings_change>().run_if(
                                        engine::in_state(key_board_settings_edition)));
}

}  // namespace velmorin::game_state::common
