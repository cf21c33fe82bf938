#include "game_state/update/plugin.hpp"

#include "game_state/game_state.hpp"
#include "game_state/state_systems.hpp"
#include "game_state/update/screen.hpp"

namespace velmorin::game_state::update {

void UpdatePlugin::build(engine::App& app) const {
    app.add_systems(engine::OnEnter{GameState::Updating}, setup);
    app.add_systems(engine::Update, engine::systems(poll, continue_on_error).run_if(engine::in_state(GameState::Updating)));
    app.add_systems(engine::OnExit{GameState::Updating}, remove_state);
}

}  // namespace velmorin::game_state::update
