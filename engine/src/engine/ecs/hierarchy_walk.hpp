#pragma once
// Walks over the hierarchy through queries, as systems see it.
#include <deque>
#include <optional>
#include <vector>

#include "engine/ecs/ecs_fwd.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/hierarchy.hpp"

namespace engine {

// The topmost ancestor of `e`; `e` itself when it has no parent.
template <class... F>
Entity root_ancestor(const Query<const Parent&, F...>& parents, Entity e) {
    while (const Parent* p = parents.get(e)) e = p->entity;
    return e;
}

// The nearest of `e` and its ancestors that `matches` contains.
template <class Q, class... F>
std::optional<Entity> nearest_ancestor_in(const Query<const Parent&, F...>& parents, const Q& matches, Entity e) {
    while (true) {
        if (matches.contains(e)) return e;
        const Parent* p = parents.get(e);
        if (!p) return std::nullopt;
        e = p->entity;
    }
}

// Every descendant of `e`, breadth first, in child order; `e` not included.
template <class... F>
std::vector<Entity> descendants(const Query<const Children&, F...>& children, Entity e) {
    std::vector<Entity> out;
    std::deque<Entity> pending{e};
    while (!pending.empty()) {
        Entity current = pending.front();
        pending.pop_front();
        if (const Children* c = children.get(current)) {
            for (Entity child : c->entities) {
                out.push_back(child);
                pending.push_back(child);
            }
        }
    }
    return out;
}

}  // namespace engine
