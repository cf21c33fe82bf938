#pragma once

// Deferred removal for the battle: systems mark an entity with `RemovedEntity`
// instead of despawning it, so that every part of the frame sees it go; and
// signal the removal of a tracked component T with `RemoveComponent<T>`.

#include "engine/ecs/ecs.hpp"

#include <cstdint>
#include <vector>

namespace velmorin::game_state::common {

// The entity is going away: despawned on the third run of `remove_entity_system`
// after the run that first saw the marker.
struct RemovedEntity {};

// Component T was just removed from the entity (inserted in the same batch as
// the removal); cleared again by `remove_component_system<T>`.
template <class T>
struct RemoveComponent {};

struct PendingRemoval {
    engine::Entity entity;
    std::uint8_t countdown = 0;
};

// Runs left before the despawn of a freshly seen entity, after the run that saw it.
inline constexpr std::uint8_t removal_countdown = 2;

// Lives as long as the application: entries keep counting in the next match
// when the battle ends with removals pending.
struct PendingRemovals {
    std::vector<PendingRemoval> entries;
};

void remove_entity_system(engine::Commands commands,
                          engine::Query<engine::Entity, engine::Added<RemovedEntity>> marked,
                          engine::Local<PendingRemovals> pending);

template <class T>
void remove_component_system(engine::Commands commands,
                             engine::Query<engine::Entity, engine::Added<RemoveComponent<T>>> markers) {
    for (auto [entity] : markers) commands.entity(entity).template remove<RemoveComponent<T>>();
}

}  // namespace velmorin::game_state::common
