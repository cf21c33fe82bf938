/*
 * Draws the loading screen and moves it through its phases. `setup_loading` spawns the title and
 * the bar under a root that carries `LoadingStep`, and `manage_loading` acts on that step's phase.
 * In the assets phase, `watch_assets` polls the server for each tracked handle, sets the width of
 * the bar and moves on to the warm-up once everything needed is there. In the closing phase the
 * texts fade out and `Home` is requested.
 */
#include "game_state/loading/loading_screen.hpp"

#include <algorithm>

#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "game_state/loading/plugin.hpp"
#include "util/stop.hpp"

namespace velmorin::game_state::loading {

namespace {

constexpr engine::Color gold = engine::Color::srgb(0.72f, 0.6f, 0.32f, 1.0f);
constexpr engine::Color title_color = engine::Color::srgb(0.9f, 0.91f, 0.92f, 1.0f);
constexpr engine::Color bar_background = engine::Color::srgb(0.045f, 0.05f, 0.065f, 1.0f);

void watch_assets(const engine::AssetServer& server, const AssetsLoading& loading,
                  const common::SquadsResource& squads, bool held, engine::Mut<LoadingStep>& step,
                  engine::Query<engine::Mut<engine::Node>, engine::With<LoadingBarFill>>& fills) {
    // Starts true when no task is queued; any handle still on its way then turns it false.
    bool done = loading.tasks.empty();
    if (loading.handles.empty()) {
        // Tasks are waiting and nothing is tracked yet, so there is nothing to measure. With no
        // tasks and no handles the phase may end straight away.
        if (!loading.tasks.empty()) return;
    } else {
        std::size_t loaded = 0;
        for (const TrackedHandle& handle : loading.handles) {
            // A handle that is not strong holds the phase and is not counted as loaded, yet it
            // stays in the total that the bar is measured against.
            if (!handle.is_strong()) {
                done = false;
                continue;
            }
            switch (server.load_state(handle.id)) {
                case engine::LoadState::Loaded: ++loaded; break;
                case engine::LoadState::Loading: done = false; break;
                // The server knows nothing of it: it will never land, so it
                // neither counts nor holds the screen.
                case engine::LoadState::NotLoaded: engine::log::error(log_target, "NotLoaded"); break;
                case engine::LoadState::Failed: util::stop_program("Assets did not load correctly...");
            }
        }
        const float progress = loading_progress(loading.tasks.size(), loading.total, loaded, loading.handles.size());
        // Compared through `read()` first, so a bar that has not moved is not marked as changed.
        for (auto [fill] : fills)
            if (fill.read().width != engine::percent(progress)) fill->width = engine::percent(progress);
    }
    // Landed assets are not enough: the squads must be loaded too, and a hold keeps the phase even
    // when all else is ready.
    if (done && squads.is_loaded && !held) {
        step->phase = loading_phase_warmup;
        engine::log::debug(log_target, "Assets loaded: {} handles", loading.handles.size());
    }
}

}  // namespace

// Each half is a fraction from 0 to 1. With 0 of 42 tasks queued and 30 of 120 handles landed, it
// gives 50 * (1 + 0.25) = 62.5. A drained queue alone therefore puts the bar at 50. The `max`
// avoids dividing by zero when no task was ever queued, and zero tracked handles count as nothing
// landed.
float loading_progress(std::uint64_t queued, std::uint64_t total, std::size_t loaded, std::size_t tracked) {
    const float run = 1.0f - float(queued) / float(std::max<std::uint64_t>(total, 1));
    const float landed = tracked == 0 ? 0.0f : float(loaded) / float(tracked);
    return 50.0f * (run + landed);
}

void setup_loading(engine::Commands commands, engine::Res<AssetsResource> assets) {
    commands.spawn(engine::camera_2d());

    engine::Node root{.width = engine::percent(100.0f),
                      .height = engine::percent(100.0f),
                      .align_items = engine::AlignItems::Center,
                      .align_content = engine::AlignContent::Center,
                      .justify_content = engine::JustifyContent::Center,
                      .flex_direction = engine::FlexDirection::Column,
                      .row_gap = engine::px(18.0f)};

    engine::Node frame{.overflow = engine::Overflow::clip(),
                       .width = engine::px(360.0f),
                       .height = engine::px(10.0f),
                       .border = engine::UiRect::all(engine::px(2.0f))};

    engine::Node fill{.width = engine::percent(0.0f), .height = engine::percent(100.0f)};

    engine::Text title{.text = "Velmorin", .font = assets->font, .font_size = 44.0f, .color = title_color};
    commands.spawn(root, LoadingStep{}).with_children([&](engine::ChildSpawner& screen) {
        screen.spawn(engine::Node{}, std::move(title), engine::NodeVisibility::Hidden, UiLoadingTitle{});
        screen
            .spawn(frame, engine::BorderColor::all(gold), engine::BorderRadius::all(engine::px(8.0f)),
                   engine::BackgroundColor{bar_background})
            .with_children([&](engine::ChildSpawner& bar) {
                bar.spawn(fill, engine::BackgroundColor{gold}, LoadingBarFill{});
            });
    });
}

void show_loading_title(engine::Res<engine::AssetServer> server,
                        engine::Query<engine::Mut<engine::NodeVisibility>, const engine::Text&,
                                      engine::With<UiLoadingTitle>>
                            titles) {
    // The title is only ever switched on here; once visible it is skipped, without asking the
    // server again.
    for (auto [visibility, text] : titles) {
        if (visibility.read() == engine::NodeVisibility::Visible) continue;
        if (server->load_state(text.font) == engine::LoadState::Loaded) *visibility = engine::NodeVisibility::Visible;
    }
}

void manage_loading(engine::Res<engine::AssetServer> server, engine::Res<AssetsLoading> loading,
                    engine::Res<engine::Time> time, engine::Res<common::SquadsResource> squads,
                    engine::Query<engine::Mut<LoadingStep>> steps,
                    engine::Query<engine::Mut<engine::Node>, engine::With<LoadingBarFill>> fills,
                    engine::Query<engine::Mut<engine::Text>> texts,
                    engine::ResMut<engine::NextState<GameState>> next_state,
                    std::optional<engine::Res<LoadingHoldResource>> hold) {
    // Without the resource the screen is not held.
    const bool held = hold && (*hold)->held;
    for (auto [step] : steps) {
        switch (step.read().phase) {
            case loading_phase_assets: watch_assets(*server, *loading, *squads, held, step, fills); break;
            case loading_phase_closing: {
                // Time counts double, so a fade from 1.0 lasts half a second. The timer has to be
                // set when the closing phase begins: from its default of 0.0 the first positive
                // delta would take it below zero and skip the fade.
                step->timer -= 2.0f * time->delta_secs();
                const float timer = step.read().timer;
                if (timer < 0.0f) {
                    next_state->set(GameState::Home);
                } else {
                    // The query has no filter, so this fades every text entity, not just the
                    // title. The timer serves directly as the alpha: 0.4 left means 40% opaque.
                    for (auto [text] : texts) text->color.a = timer;
                }
                break;
            }
            default: break;  // the warm-up works
        }
        break;  // only the first screen counts
    }
}

}  // namespace velmorin::game_state::loading
