/*
 * Fills the loading queue and runs it, collecting a tracked handle for each asset asked for.
 * Set-up drains the queue at once; `load_queued_assets` picks up tasks queued later.
 */
#include "game_state/loading/assets_loading.hpp"

#include "game_state/loading/loading_tasks.hpp"

namespace velmorin::game_state::loading {

void drain_loading_queue(AssetsLoading& loading, AssetsResource& assets, engine::AssetServer& server) {
    while (!loading.tasks.empty()) {
        // Moved out before the pop, which destroys the front element.
        AssetLoadTask task = std::move(loading.tasks.front());
        loading.tasks.pop_front();
        std::vector<TrackedHandle> handles = task.run(assets, server);
        // Appended rather than assigned, so handles from earlier tasks stay tracked.
        loading.handles.insert(loading.handles.end(), std::make_move_iterator(handles.begin()),
                               std::make_move_iterator(handles.end()));
    }
}

void setup_loading_assets(engine::ResMut<engine::AssetServer> server, engine::ResMut<AssetsLoading> loading,
                          engine::ResMut<AssetsResource> assets) {
    std::vector<AssetLoadTask> tasks = build_loading_tasks();
    loading->tasks.assign(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
    // Must be taken before the drain, which empties the queue; progress is measured against it.
    loading->total = loading->tasks.size();
    drain_loading_queue(*loading, *assets, *server);
}

void load_queued_assets(engine::ResMut<engine::AssetServer> server, engine::ResMut<AssetsLoading> loading,
                        engine::ResMut<AssetsResource> assets) {
    // Read without marking: an empty queue changes nothing.
    if (loading.read().tasks.empty()) return;
    drain_loading_queue(*loading, *assets, *server);
}

}  // namespace velmorin::game_state::loading
