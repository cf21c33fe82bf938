/*
 * Hooks the end-of-match screens into the app, driven by the current GameState. Entering one of
 * the four states clears the battle interface, update systems then play the cinematic and build,
 * animate and read the screen, and leaving the state cleans up.
 */
#include "game_state/game_over/plugin.hpp"

#include "engine/render/custom_material.hpp"
#include "game_state/game_over/banner.hpp"
#include "game_state/game_over/cinematic.hpp"
#include "game_state/game_over/screen.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/state_systems.hpp"

namespace velmorin::game_state::game_over {

// The update systems use this as their run condition. The loop in build names the same four
// states, so a new end state has to be added in both places.
bool is_game_over_state(GameState state) {
    return state == GameState::GameOverVictory || state == GameState::GameOverDefeat ||
           state == GameState::GameOverAborted || state == GameState::ServerUnavailable;
}

void GameOverPlugin::build(engine::App& app) const {
    using engine::system;
    using playing::three_d::Playing3dSet;
    app.add_plugin(engine::MaterialPlugin<GameOverMaterial>{});
    // The whole group runs between the First and Last marks of the 3D playing schedule, and only
    // while an end state is current.
    app.add_systems(engine::Update,
                    engine::systems(system<update_final_death_cinematic>(),  // cinematic
                                    system<setup_game_over_screen>(),        // screen
                                    system<animate_game_over_screen>(),      // screen
                                    system<handle_game_over_interactions>()  // screen
                                    )
                        .after(Playing3dSet::First)
                        .before(Playing3dSet::Last)
                        .run_if(engine::state_matches<GameState>(is_game_over_state)));
    for (GameState state : {GameState::GameOverVictory, GameState::GameOverDefeat, GameState::GameOverAborted,
                            GameState::ServerUnavailable}) {
        // Clearing on entry matters: the end screen's root is unnamed and parentless too, so a
        // later clearing would remove it as well.
        app.add_systems(engine::OnEnter{state}, system<clear_playing_ui>());
        app.add_systems(engine::OnExit{state},
                        engine::systems(system<finish_final_death_cinematic>(), system<remove_state>()));
    }
}

}  // namespace velmorin::game_state::game_over
