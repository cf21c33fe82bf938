/*
 * Gives marked entities a few more runs before despawning them, with a countdown for each in a
 * list that lives across runs.
 */
#include "game_state/common/remove_entity.hpp"

namespace velmorin::game_state::common {

void remove_entity_system(engine::Commands commands,
                          engine::Query<engine::Entity, engine::Added<RemovedEntity>> marked,
                          engine::Local<PendingRemovals> pending) {
    std::vector<PendingRemoval>& entries = pending->entries;
    std::size_t kept = 0;
    for (PendingRemoval& entry : entries) {
        if (entry.countdown == 0) {
            // A dead id is a no-op, and generations keep a reused slot safe.
            commands.entity(entry.entity).despawn();
            continue;
        }
        --entry.countdown;
        // Moves survivors to the front, keeping their order; resize then drops the rest.
        entries[kept++] = entry;
    }
    entries.resize(kept);
    // Added after the countdown loop, so a new entry is not counted down in its first run: 2, 1,
    // 0, then despawned.
    for (auto [entity] : marked) entries.push_back({entity, removal_countdown});
}

}  // namespace velmorin::game_state::common
