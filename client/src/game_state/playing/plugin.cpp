/*
 * Assembles the battle screen from its interface, 3D world and sound plugins, and runs the camera
 * setup on each entry into the Playing state rather than once at startup.
 */
#include "game_state/playing/plugin.hpp"

#include "game_state/game_state.hpp"
#include "game_state/playing/3d/plugin.hpp"
#include "game_state/playing/audio.hpp"
#include "game_state/playing/camera.hpp"
#include "game_state/playing/ui/plugin.hpp"

namespace velmorin::game_state::playing {

void PlayingPlugin::build(engine::App& app) const {
    app.add_plugin(ui::PlayingUiPlugin{});
    app.add_plugin(three_d::Playing3dPlugin{});
    app.add_plugin(PlayingAudioPlugin{});
    app.add_systems(engine::OnEnter{GameState::Playing}, engine::system<setup_cameras>());
}

}  // namespace velmorin::game_state::playing
