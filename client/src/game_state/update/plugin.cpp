#include "game_state/update/plugin.hpp"

#include "engine/ui/visual.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/game_state.hpp"
#include "game_state/state_systems.hpp"
#include "game_state/update/screen.hpp"

namespace velmorin::game_state::update {

void UpdatePlugin::build(engine::App& app) const {
    app.add_systems(engine::OnEnter{GameState::Updating}, setup);
    // Before the localization, so that a new line shows in the player's language in the same frame.
    app.add_systems(engine::Update, engine::systems(poll, continue_on_error)
                                        .before<common::update_localized_text<engine::Text>>()
                                        .run_if(engine::in_state(GameState::Updating)));
    app.add_systems(engine::OnExit{GameState::Updating}, remove_state);
}

}  // namespace velmorin::game_state::update
