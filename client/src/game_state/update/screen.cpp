/*
 * Shows the update check and turns the worker's reports into changes of the screen and the game
 * state. setup() makes a channel, keeps the receiving end as a resource, gives the sending end to
 * the worker and spawns the nodes. poll() then empties the channel each time it runs: progress
 * changes the text and bar, while a final report leads to Loading, to the program's exit or to the
 * failure view. Only in that view is the Continue button displayed, and continue_on_error() takes
 * its press to Loading.
 */
#include "game_state/update/screen.hpp"

#include <string>
#include <system_error>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"

namespace velmorin::game_state::update {

namespace {

constexpr engine::Color text_color = engine::Color::srgb(0.9f, 0.91f, 0.92f, 1.0f);
constexpr engine::Color bar_color = engine::Color::srgb(0.045f, 0.05f, 0.065f, 1.0f);
constexpr engine::Color fill_color = engine::Color::srgb(0.72f, 0.6f, 0.32f, 1.0f);
constexpr engine::Color button_color = engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f);

// The program's fonts are loaded only after this screen: an empty handle draws with the built-in one.
engine::Text screen_text(std::string_view text, float size) {
    return engine::Text{.text = std::string(text), .font = {}, .font_size = size, .color = text_color};
}

// Takes the sender by value: it ends up with the worker, so the channel disconnects when the
// worker is done or never started.
void start_worker(engine::Sender<UpdateStatus> sender, UpdateSettings settings) {
    // Without a service there is nothing to wait for, so no thread either.
    if (settings.origin.empty()) {
        // Runs to its end on the calling thread, which is quick because run_update only reports
        // UpToDate for an empty origin. The report waits in the channel for the first poll().
        run_update(std::move(sender), std::move(settings));
        return;
    }
    try {
        // Detached, so the screen never waits for a download; the channel is the one link back.
        // The thread gets its own sender and settings and borrows nothing from this call.
        std::thread(run_update, std::move(sender), std::move(settings)).detach();
    } catch (const std::system_error& error) {
        // The sender goes with the failed start: the screen sees a worker that stopped.
        engine::log::error(LOG_TARGET, "Could not start the update worker: {}", error.what());
    }
}

// Puts the failed line on the screen and reveals Continue. The description goes to the log alone;
// the player sees the general text.
void show_failure(std::string_view description,
                  engine::Query<engine::Mut<engine::Text>, engine::Mut<common::LocalizedText>, engine::With<Status>>& statuses,
                  engine::Query<engine::Mut<engine::Node>, engine::With<ContinueButton>, engine::Without<ProgressBar>>& buttons) {
    engine::log::error(LOG_TARGET, "Could not update: {}", description);
    // The text and its localization key change together: with the old key left in place, the next
    // localization pass could bring the old line back.
    for (auto [text, localized] : statuses) {
        text->text = std::string(failed_text);
        *localized = common::LocalizedText{.key = std::string(failed_text)};
    }
    for (auto [node] : buttons) node->display = engine::Display::Flex;
}

}  // namespace

// An UpdateServiceResource, when present, replaces the built-in settings as a whole, not field by
// field.
void setup(engine::Commands commands, std::optional<engine::Res<UpdateServiceResource>> service) {
    auto [sender, receiver] = engine::channel<UpdateStatus>();
    commands.insert_resource(UpdateReceiver{std::move(receiver)});
    start_worker(std::move(sender), service ? (*service)->settings : built_in_update_settings());
    spawn_update_screen(commands);
}

void spawn_update_screen(engine::Commands& commands) {
    engine::Node root{.width = engine::percent(100.0f),
                      .height = engine::percent(100.0f),
                      .align_items = engine::AlignItems::Center,
                      .justify_content = engine::JustifyContent::Center,
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = engine::px(20.0f)};

    // The track of the progress bar. Its fill is a child node, clipped to these 360 by 10 pixels.
    engine::Node bar{.overflow = engine::Overflow::clip(), .width = engine::px(360.0f), .height = engine::px(10.0f)};

    // The width is a share of the track and starts at nothing; poll() sets it, so 25 percent draws
    // 90 of the 360 pixels.
    engine::Node fill{.width = engine::percent(0.0f), .height = engine::percent(100.0f)};

    // Display::None takes the button out of the layout until show_failure() sets Flex.
    engine::Node button{.display = engine::Display::None, .padding = engine::UiRect::all(engine::px(16.0f))};

    commands.spawn(engine::camera_2d());
    commands.spawn(root).with_children([&](engine::ChildSpawner& children) {
        children.spawn(engine::Node{}, screen_text("Velmorin", 64.0f));
        // The Status marker is how poll() finds this line again, and the key lets the localization
        // translate it.
        children.spawn(engine::Node{}, screen_text(checking_text, 22.0f),
                       common::LocalizedText{.key = std::string(checking_text)}, Status{});
        children.spawn(bar, engine::BackgroundColor{bar_color}).with_children([&](engine::ChildSpawner& inside) {
            inside.spawn(fill, engine::BackgroundColor{fill_color}, ProgressBar{});
        });
        children.spawn(button, engine::Button{}, engine::BackgroundColor{button_color}, ContinueButton{})
            .with_children([&](engine::ChildSpawner& label) {
                label.spawn(engine::Node{}, screen_text(continue_text, 22.0f),
                            common::LocalizedText{.key = std::string(continue_text)});
            });
    });
}

// `bars` and `buttons` both change Node, so each excludes the other's marker: the queries can then
// never reach the same node.
void poll(std::optional<engine::ResMut<UpdateReceiver>> receiver,
          engine::ResMut<engine::NextState<GameState>> next_state, engine::MessageWriter<engine::AppExit> exit,
          engine::Query<engine::Mut<engine::Text>, engine::Mut<common::LocalizedText>, engine::With<Status>> statuses,
          engine::Query<engine::Mut<engine::Node>, engine::With<ProgressBar>, engine::Without<ContinueButton>> bars,
          engine::Query<engine::Mut<engine::Node>, engine::With<ContinueButton>, engine::Without<ProgressBar>> buttons,
          engine::Local<bool> done) {
    // `done` is set at each final outcome. Without it, the next run would find the channel
    // disconnected after the worker's normal end and show a failure over a finished check.
    if (*done || !receiver) return;
    engine::Receiver<UpdateStatus>& channel = (*receiver)->receiver;
    // Reads until the channel is empty, so several progress reports in one frame leave just the
    // newest on the screen.
    while (true) {
        engine::TryReceive<UpdateStatus> got = channel.try_receive();
        if (got.status == engine::ReceiveStatus::Empty) return;
        // The sender is gone and no final report came first, as when the thread could not be
        // started.
        if (got.status == engine::ReceiveStatus::Disconnected) {
            *done = true;
            show_failure("Update worker stopped unexpectedly", statuses, buttons);
            return;
        }
        UpdateStatus& status = *got.value;
        if (std::holds_alternative<UpToDate>(status)) {
            *done = true;
            next_state->set(GameState::Loading);
            return;
        }
        if (const Downloading* downloading = std::get_if<Downloading>(&status)) {
            // A percent of 42 gives the value "42%" and the line "Downloading update: 42%". The
            // value is stored beside the key, so a translated line can be filled in too.
            std::string value = std::to_string(downloading->percent) + "%";
            for (auto [text, localized] : statuses) {
                text->text = common::replace_placeholder(downloading_text, "{value}", value);
                *localized = common::LocalizedText{.key = std::string(downloading_text), .value = value};
            }
            for (auto [node] : bars) node->width = engine::percent(float(downloading->percent));
            continue;
        }
        // The installer is a separate process by now, so the program ends instead of going on to
        // Loading.
        if (std::holds_alternative<InstallerStarted>(status)) {
            *done = true;
            exit.write(engine::AppExit::success());
            return;
        }
        *done = true;
        // The other kinds of report have been dealt with above; std::get would throw on anything
        // but Failed.
        show_failure(std::get<Failed>(status).description, statuses, buttons);
        return;
    }
}

void continue_on_error(
    engine::Query<const engine::Interaction&, engine::With<ContinueButton>, engine::Changed<engine::Interaction>> buttons,
    engine::ResMut<engine::NextState<GameState>> next_state) {
    // The query holds buttons whose interaction has just changed, so a button held down does not
    // ask for the state again.
    for (auto [interaction] : buttons)
        if (interaction == engine::Interaction::Pressed) next_state->set(GameState::Loading);
}

}  // namespace velmorin::game_state::update
