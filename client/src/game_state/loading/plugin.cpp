#include "game_state/loading/plugin.hpp"

#include "game_state/common/user_data/user_data_loading.hpp"
#include "game_state/game_state.hpp"
#include "game_state/state_systems.hpp"

namespace velmorin::game_state::loading {

void LoadingPlugin::build(engine::App& app) const {
    app.add_systems(engine::OnEnter{GameState::Loading}, common::setup_loading_user_settings);
    app.add_systems(engine::OnExit{GameState::Loading}, remove_state);
}

}  // namespace velmorin::game_state::loading
