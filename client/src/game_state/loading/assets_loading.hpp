#pragma once
// The queue of one-shot loading tasks and the handles they asked for, which
// the loading screen watches until every one of them has landed.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/asset_server/server.hpp"
#include "engine/ecs/ecs.hpp"
#include "game_state/common/assets_resource.hpp"

namespace velmorin::game_state::loading {

using common::AssetsResource;
using common::TrackedHandle;

// Asks the server for its files, stores their handles in `AssetsResource` and
// returns a tracked copy of each, in the order asked. Run once.
struct AssetLoadTask {
    std::function<std::vector<TrackedHandle>(AssetsResource&, engine::AssetServer&)> run;
};

struct AssetsLoading {
    // Never emptied: every tracked asset stays loaded for the whole run.
    std::vector<TrackedHandle> handles;
    std::deque<AssetLoadTask> tasks;
    // Tasks put in the queue by the last set-up; kept once the queue is empty.
    std::uint64_t total = 0;
};

// Runs every queued task, front first, and tracks what each returns.
void drain_loading_queue(AssetsLoading& loading, AssetsResource& assets, engine::AssetServer& server);

void setup_loading_assets(engine::ResMut<engine::AssetServer> server, engine::ResMut<AssetsLoading> loading,
                          engine::ResMut<AssetsResource> assets);

void load_queued_assets(engine::ResMut<engine::AssetServer> server, engine::ResMut<AssetsLoading> loading,
                        engine::ResMut<AssetsResource> assets);

}  // namespace velmorin::game_state::loading
