#pragma once

// The systems that write the user data files back, each only when its resource
// was modified since the system last ran. They run in `Last`, after every system
// that changes a resource, so a change made in the frame that leaves a state (or
// ends the program) is saved in that frame. The writes themselves happen on the
// save writer's thread.

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "util/save_writer.hpp"

namespace velmorin::game_state::common {

// The program's one save writer; the program puts in the one its interrupt handler flushes.
struct UserDataWriterResource {
    std::shared_ptr<util::SaveWriter> writer = std::make_shared<util::SaveWriter>();
};

// In `Last`: the savers run before the frame's saves are settled.
enum class UserDataSet : std::uint8_t { Settle };

// Creation of the resource does not count: the default is never written by itself.
void save_settings(engine::Res<SettingsResource> settings, engine::Res<UserDataWriterResource> writer);

// Any write counts, creation included, so each instance writes on its first run.
void handle_resource_change(engine::Res<SquadsResource> squads, engine::Res<UserDataWriterResource> writer);
void handle_keyboard_settings_change(engine::Res<KeyboardBindingsResource> bindings,
                                     engine::Res<UserDataWriterResource> writer);

// Stops the program with the message of a failed save. In the frame an exit is
// asked for, first waits for every queued save, so none is lost to the exit.
void settle_saves(engine::MessageReader<engine::AppExit> exits, engine::Res<UserDataWriterResource> writer);

// Stops the program with the first message, if any.
void stop_on_failed_save(const std::vector<std::string>& failures);

// The writer resource (unless one is there) and `settle_saves` at the end of each frame.
struct UserDataWriterPlugin {
    void build(engine::App& app) const;
};

// A saver in `Last`, before the saves are settled.
template <class Config>
void add_saver(engine::App& app, Config saver) {
    app.init_resource<UserDataWriterResource>();
    app.add_systems(engine::Last, std::move(saver).before(UserDataSet::Settle));
}

// One saver instance per state, each with its own record of its previous run. In `Last`
// the state is still the frame's own: a change in the frame that requests another
// state is saved by the instance of the state it was made in.
template <class State>
void add_squad_savers(engine::App& app, State squads, State squad_edition, State hero_edition) {
    for (State state : {squads, squad_edition, hero_edition}) {
        add_saver(app, engine::system<handle_resource_change>().run_if(engine::in_state(state)));
    }
}

template <class State>
void add_keyboard_bindings_saver(engine::App& app, State key_board_settings_edition) {
    add_saver(app, engine::system<handle_keyboard_settings_change>().run_if(
                       engine::in_state(key_board_settings_edition)));
}

}  // namespace velmorin::game_state::common
