#pragma once

// The hub screen: the title, play, squads, settings and quit, and the small
// button that restarts the guided tour.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/settings_panel.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/game_state.hpp"
#include "game_state/home/home_event.hpp"
#include "game_state/tutorial.hpp"
#include "shell/toast.hpp"

#include <optional>
#include <string_view>

namespace velmorin::game_state::home {

inline constexpr std::string_view log_target = "velmorin::game_state::home";

// On the screen's root node.
struct HomeComponent {};

// The interface camera of a menu screen; the squad and hero screens use it too.
void setup_home(engine::Commands commands);

void build_home(engine::Commands commands, std::optional<engine::Res<common::AssetsResource>> assets,
                engine::Res<common::SquadsResource> squads);

void handle_home_interaction(engine::Commands commands,
                             engine::Query<const engine::Interaction&, const HomeEvent&,
                                           engine::Mut<engine::BackgroundColor>, engine::Changed<engine::Interaction>>
                                 buttons,
                             engine::ResMut<Tutorial> tutorial, engine::ResMut<engine::NextState<GameState>> next_state,
                             engine::MessageWriter<toast::ToastEvent> toasts,
                             engine::Res<common::SquadsResource> squads, engine::Res<common::SettingsResource> settings,
                             std::optional<engine::Res<common::AssetsResource>> assets,
                             engine::Res<common::UserDataWriterResource> writer,
                             engine::Query<engine::Entity, engine::With<common::SettingsPanel>> panels,
                             engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows);

struct HomePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::home
