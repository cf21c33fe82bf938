#pragma once
#include <string>
#include <vector>

#include "engine/ecs/entity.hpp"

namespace engine {

// Set on a child; kept in step with the parent's `Children` by the world.
struct Parent {
    Entity entity;
    Entity get() const { return entity; }
    bool operator==(const Parent&) const = default;
};

// Ordered: the order is the layout and draw order of interface nodes.
struct Children {
    std::vector<Entity> entities;
    auto begin() const { return entities.begin(); }
    auto end() const { return entities.end(); }
    std::size_t size() const { return entities.size(); }
    bool empty() const { return entities.empty(); }
    Entity operator[](std::size_t i) const { return entities[i]; }
    bool operator==(const Children&) const = default;
};

struct Name {
    std::string value;
    Name() = default;
    explicit Name(std::string v) : value(std::move(v)) {}
    bool operator==(const Name&) const = default;
};

}  // namespace engine


namespace engine {
// On entities the engine makes for itself (windows, monitors, pointers), so
// that a game's screen tear-down can spare them.
struct EngineOwned {};
}  // namespace engine
