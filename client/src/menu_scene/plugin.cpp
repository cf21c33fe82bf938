#include "menu_scene/plugin.hpp"

#include "menu_scene/stage.hpp"
#include "menu_scene/systems.hpp"

namespace velmorin::menu_scene {

void MenuScenePlugin::build(engine::App& app) const {
    for (GameState state :
         {GameState::Home, GameState::Squads, GameState::SquadEdition, GameState::HeroEdition, GameState::MatchMaking})
        app.add_systems(engine::OnEnter{state}, enter_scene);
    app.add_systems(engine::Update,
                    // A player seen this frame waits, paused, until the next one: its hero is
                    // never posed by a clip that has not started.
                    engine::systems(setup_ui_camera, drive_hero_animation, start_idle_animation, sway_camera,
                                    animate_floaters, blend_stage, animate_leaving, release_delayed_heroes, grow_in)
                        .run_if(engine::state_matches<GameState>(is_menu_scene_state)));
    app.add_systems(engine::Update,
                    engine::system<despawn_scene>().run_if(engine::state_matches<GameState>(is_outside_menu_scene)));
}

}  // namespace velmorin::menu_scene
