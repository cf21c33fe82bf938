#pragma once
// The first screen: the program's name, a status line and a progress bar while
// the worker looks for a newer build, and a Continue button when it fails.
#include <optional>

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/localization/localization.hpp"
#include "game_state/game_state.hpp"
#include "game_state/update/worker.hpp"

namespace velmorin::game_state::update {

// The channel's end the worker reports to; stays after the screen is gone.
// (The channel locks for itself, and only `poll` touches it.)
struct UpdateReceiver {
    engine::Receiver<UpdateStatus> receiver;
};

// Where this run looks for updates; absent, the program's built-in settings.
struct UpdateServiceResource {
    UpdateSettings settings;
};

struct Status {};
struct ProgressBar {};
struct ContinueButton {};

inline constexpr std::string_view checking_text = "Checking for updates...";
inline constexpr std::string_view downloading_text = "Downloading update: {value}";
inline constexpr std::string_view failed_text = "Update failed. You can continue without updating.";
inline constexpr std::string_view continue_text = "Continue";

// Starts the worker and shows the screen.
void setup(engine::Commands commands, std::optional<engine::Res<UpdateServiceResource>> service);
void spawn_update_screen(engine::Commands& commands);

void poll(std::optional<engine::ResMut<UpdateReceiver>> receiver,
          engine::ResMut<engine::NextState<GameState>> next_state, engine::MessageWriter<engine::AppExit> exit,
          engine::Query<engine::Mut<engine::Text>, engine::Mut<common::LocalizedText>, engine::With<Status>> statuses,
          engine::Query<engine::Mut<engine::Node>, engine::With<ProgressBar>, engine::Without<ContinueButton>> bars,
          engine::Query<engine::Mut<engine::Node>, engine::With<ContinueButton>, engine::Without<ProgressBar>> buttons,
          engine::Local<bool> done);

void continue_on_error(
    engine::Query<const engine::Interaction&, engine::With<ContinueButton>, engine::Changed<engine::Interaction>> buttons,
    engine::ResMut<engine::NextState<GameState>> next_state);

}  // namespace velmorin::game_state::update
