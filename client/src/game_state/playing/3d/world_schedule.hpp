#pragma once
// The ground of the battle's 3D world, below every feature: its phases in the frame's order, the states it
// runs in, the group helper that puts a feature's systems there, and what the features share. Features
// include this, never the plugin, so the plugin alone stands above them.
#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/game_state.hpp"
#include "model/board_position.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace velmorin::game_state::playing::three_d {

inline constexpr std::string_view log_target = "velmorin::game_state::playing::three_d";

// Every per-frame world system is in `First`; only the deferred removals in `Last`.
enum class Playing3dSet : std::uint8_t { First = 0, Last = 1 };
std::string_view to_string(Playing3dSet set);

// The phases of `First`, chained in this order: a system joins the phase of what it does, and only
// systems of one phase need edges between them. The interface runs after the last phase.
enum class Playing3dPhase : std::uint8_t {
    Land,        // what earlier answers still carry lands before this frame's message is applied
    Board,       // the board and its cells
    Characters,  // spawns, states and clips
    Moves,       // keys, paths, walks and displacements
    Selection,   // the current hero, its markers, placements shown, invisibility, the ability's reach
    Bars,        // health bars and side markers
    Turn,        // gold, placement, the end of the match, the turn, actions done, facing
    Abilities,   // requests, actions, spells and every state an answer lands
    Scenery,     // skybox, terrain, grid, the closing border, placement fire
    Texts,       // the floating effect texts
};
std::string_view to_string(Playing3dPhase phase);

// The world keeps running on the game-over screens so characters finish their clips.
bool is_battle_state(GameState state);
bool in_battle_state(engine::Res<engine::State<GameState>> state);

// A group of the world's per-frame systems: in `First` and in `phase`, while the battle's states last.
template <class... S>
engine::SystemConfigs world_systems(Playing3dPhase phase, S&&... members) {
    return engine::systems(std::forward<S>(members)...)
        .in_set(Playing3dSet::First)
        .in_set(phase)
        .run_if(in_battle_state);
}

// The tiles the armed ability may target this frame.
struct AbilityTargets {
    std::vector<model::BoardPosition> cells;
};

}  // namespace velmorin::game_state::playing::three_d
