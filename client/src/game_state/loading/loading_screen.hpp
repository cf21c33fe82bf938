#pragma once
// The loading screen: the product name over a progress bar, and the three
// phases it goes through (assets, warm-up, fade) before `Home`.
#include <cstdint>
#include <optional>

#include "engine/asset_server/server.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game_state/common/user_data/squads_resource.hpp"
#include "game_state/game_state.hpp"
#include "game_state/loading/assets_loading.hpp"

namespace velmorin::game_state::loading {

inline constexpr std::uint32_t loading_phase_assets = 0;
inline constexpr std::uint32_t loading_phase_warmup = 1;
inline constexpr std::uint32_t loading_phase_closing = 2;

// On the screen's root node.
struct LoadingStep {
    std::uint32_t phase = loading_phase_assets;
    // Fade time left, from 1.0 down; only meaningful while closing.
    float timer = 0.0f;
};

// While present and held, the screen stays in its assets' phase once they have landed. Only a test
// program inserts it, to look at a screen that a fast machine shows for a moment.
struct LoadingHoldResource {
    bool held = true;
};

// The bar's inner node, whose width is the progress.
struct LoadingBarFill {};

// The product name: hidden until its font is there, so it never shows in the
// built-in one.
struct UiLoadingTitle {};

// Percent of the bar: half for the tasks run, half for the handles landed.
float loading_progress(std::uint64_t queued, std::uint64_t total, std::size_t loaded, std::size_t tracked);

void setup_loading(engine::Commands commands, engine::Res<AssetsResource> assets);

void show_loading_title(engine::Res<engine::AssetServer> server,
                        engine::Query<engine::Mut<engine::NodeVisibility>, const engine::Text&,
                                      engine::With<UiLoadingTitle>>
                            titles);

void manage_loading(engine::Res<engine::AssetServer> server, engine::Res<AssetsLoading> loading,
                    engine::Res<engine::Time> time, engine::Res<common::SquadsResource> squads,
                    engine::Query<engine::Mut<LoadingStep>> steps,
                    engine::Query<engine::Mut<engine::Node>, engine::With<LoadingBarFill>> fills,
                    engine::Query<engine::Mut<engine::Text>> texts,
                    engine::ResMut<engine::NextState<GameState>> next_state,
                    std::optional<engine::Res<LoadingHoldResource>> hold);

}  // namespace velmorin::game_state::loading
