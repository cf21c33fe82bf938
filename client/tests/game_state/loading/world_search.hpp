#pragma once
#include <vector>

#include "engine/ecs/ecs.hpp"

namespace loading_test {

// Every live entity that carries a T.
template <class T>
std::vector<engine::Entity> entities_with(engine::World& world) {
    std::vector<engine::Entity> found;
    for (engine::Entity e : world.entities())
        if (world.has<T>(e)) found.push_back(e);
    return found;
}

}  // namespace loading_test
