/*
 * Puts the game together: the state machine and its start state, the resources shared between
 * screens, the systems that run outside any one screen, then the plugins for saving, settings and
 * each screen. Nothing is run here; build only registers.
 */
#include "game_state/plugin.hpp"

#include "game_state/common/audio.hpp"
#include "game_state/common/user_data/keyboard_bindings.hpp"
#include "game_state/common/localization/localization_plugin.hpp"
#include "game_state/common/user_data/save_plugins.hpp"
#include "game_state/common/settings_panel.hpp"
#include "game_state/common/settings_plugin.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/game_over/plugin.hpp"
#include "game_state/hero_edition/plugin.hpp"
#include "game_state/home/plugin.hpp"
#include "game_state/input_text/plugin.hpp"
#include "game_state/loading/plugin.hpp"
#include "game_state/match_making/plugin.hpp"
#include "game_state/playing/audio.hpp"
#include "game_state/playing/3d/world_schedule.hpp"
#include "game_state/playing/plugin.hpp"
#include "game_state/squad_edition/plugin.hpp"
#include "game_state/squads/plugin.hpp"
#include "game_state/state_systems.hpp"
#include "game_state/tutorial/plugin.hpp"
#include "game_state/update/plugin.hpp"
#include "engine/ui/ui_plugin.hpp"

namespace velmorin::game_state {

void GameStatePlugin::build(engine::App& app) const {
    // This sets the first state. The order of the plugins below has no say in it.
    app.init_state(GameState::Updating);
    app.add_plugin(common::GameAudioPlugin{});
    // Registered ahead of the saving, settings and screen plugins, so both resources are there
    // when those are built.
    app.init_resource<common::SquadsResource>();
    app.init_resource<common::KeyboardBindingsResource>();
    // Neither this system nor log_state_entered has a run condition here, so both run in whatever
    // state the game is.
    app.add_systems(engine::Update, handle_network_status);
    app.add_systems(engine::Update, log_state_entered);
    // After the frame's transition and screen systems: the state its Render draws.
    app.add_systems(engine::Last, engine::system<note_state_in_frame_log>().run_if(
                                      engine::resource_exists<engine::FrameLog>()));

    app.add_plugin(common::UserDataWriterPlugin{});
    app.add_plugin(common::SaveSquadPlugin{});
    app.add_plugin(common::SaveKeyboardSettingsPlugin{});
    // The type arguments name the text component and the battle's walking sound for the settings
    // plugin, which is why this file includes the battle's audio header.
    app.add_plugin(common::SettingsPluginFor<engine::Text, playing::WalkSound>{});
    app.add_plugin(common::SettingsPanelPlugin{});
    app.add_plugin(loading::LoadingPlugin{});
    app.add_plugin(home::HomePlugin{});
    app.add_plugin(match_making::MatchMakingPlugin{});
    app.add_plugin(playing::PlayingPlugin{});
    app.add_plugin(game_over::GameOverPlugin{});
    app.add_plugin(squads::SquadsPlugin{});
    app.add_plugin(squad_edition::SquadEditionPlugin{});
    app.add_plugin(input_text::InputTextPlugin{});
    app.add_plugin(hero_edition::HeroEditionPlugin{});

    app.add_plugin(tutorial::TutorialPlugin{});
    // The tour sees each frame with the battle's removals done.
    app.configure_sets(engine::Update, engine::SetConfigs(tutorial::TutorialSet::Frame)
                                           .after(playing::three_d::Playing3dSet::Last));
    app.add_plugin(update::UpdatePlugin{});
}

}  // namespace velmorin::game_state
