#pragma once

// The hub screen: the title, play, squads, settings and quit, and the small
// button that restarts the guided tour.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/common/home_event.hpp"
#include "game_state/common/settings_panel.hpp"
#include "game_state/common/tutorial.hpp"
#include "game_state/common/user_data/settings_resource.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "game_state/game_state.hpp"
#include "shell/toast.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmorin::game_state::home {

// What each button does; the tour outlines play and squads by it.
using common::HomeEvent;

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
                             engine::ResMut<common::Tutorial> tutorial,
                             engine::ResMut<engine::NextState<GameState>> next_state,
                             engine::MessageWriter<toast::ToastEvent> toasts,
                             engine::Res<common::SquadsResource> squads, engine::Res<common::SettingsResource> settings,
                             std::optional<engine::Res<common::AssetsResource>> assets,
                             engine::Res<common::UserDataWriterResource> writer,
                             engine::Query<engine::Entity, engine::With<common::SettingsPanel>> panels,
                             engine::Query<engine::Entity, engine::With<engine::PrimaryWindow>> windows);

// What the loading or a match freed goes back to the system a few frames after Home is entered: the
// renderer lets go of a match's targets and buffers only once the frames that drew with them are done,
// and most of it sits in the arenas of the driver's threads, which never shrink on their own.
struct HomeMemoryRelease {
    std::optional<std::uint32_t> frames_left;  // counting down since Home was entered
    std::uint32_t releases = 0;
};

// Two frames in flight, and the frame that despawned the match's entities before them.
inline constexpr std::uint32_t frames_before_memory_release = 4;

void arm_memory_release(engine::ResMut<HomeMemoryRelease> release);
void release_memory_after_frames(engine::ResMut<HomeMemoryRelease> release);

struct HomePlugin {
    void build(engine::App& app) const;
};

}  // namespace velmorin::game_state::home
