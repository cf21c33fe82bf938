#include "game_state/playing/3d/world_schedule.hpp"

namespace velmorin::game_state::playing::three_d {

std::string_view to_string(Playing3dSet set) { return set == Playing3dSet::First ? "First" : "Last"; }

bool is_battle_state(GameState state) {
    return state == GameState::Playing || state == GameState::GameOverVictory ||
           state == GameState::GameOverDefeat || state == GameState::GameOverAborted;
}

bool in_battle_state(engine::Res<engine::State<GameState>> state) { return is_battle_state(state->current); }

}  // namespace velmorin::game_state::playing::three_d
