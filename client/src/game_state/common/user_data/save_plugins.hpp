#pragma once

// The savers bound to the game's own states.

#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/game_state.hpp"

namespace velmorin::game_state::common {

// Saves the squads while one of the squad screens is shown.
struct SaveSquadPlugin {
    void build(engine::App& app) const {
        add_squad_savers(app, GameState::Squads, GameState::SquadEdition, GameState::HeroEdition);
    }
};

// No system enters this state today, so the bindings file is only ever read.
struct SaveKeyboardSettingsPlugin {
    void build(engine::App& app) const { add_keyboard_bindings_saver(app, GameState::KeyBoardSettingsEdition); }
};

}  // namespace velmorin::game_state::common
