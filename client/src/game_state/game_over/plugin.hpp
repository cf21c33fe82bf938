#pragma once
// The four screens after a match, or instead of one: victory, defeat, a lost
// connection and an unreachable server.
#include "engine/app/app.hpp"
#include "game_state/game_state.hpp"

namespace velmorin::game_state::game_over {

bool is_game_over_state(GameState state);

struct GameOverPlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::game_over
