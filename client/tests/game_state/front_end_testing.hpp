#pragma once

// Looking into a headless world the way a player looks at a screen: the
// entities that carry a marker, the texts under a node, a press on a button.

#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"

#include <string>
#include <vector>

namespace velmorin::testing {

template <class T>
std::vector<engine::Entity> entities_with(engine::World& world) {
    std::vector<engine::Entity> found;
    for (engine::Entity entity : world.entities()) {
        if (world.get<T>(entity)) found.push_back(entity);
    }
    return found;
}

template <class T, class Pred>
std::vector<engine::Entity> entities_with(engine::World& world, Pred pred) {
    std::vector<engine::Entity> found;
    for (engine::Entity entity : entities_with<T>(world)) {
        if (pred(*world.get<T>(entity))) found.push_back(entity);
    }
    return found;
}

// The texts of the node and its descendants, depth first.
inline void collect_texts(engine::World& world, engine::Entity node, std::vector<std::string>& texts) {
    if (const engine::Text* text = world.get<engine::Text>(node)) texts.push_back(text->text);
    if (const engine::Children* children = world.get<engine::Children>(node)) {
        for (engine::Entity child : *children) collect_texts(world, child, texts);
    }
}

inline std::string text_under(engine::World& world, engine::Entity node) {
    std::vector<std::string> texts;
    collect_texts(world, node, texts);
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

inline void set_interaction(engine::World& world, engine::Entity entity, engine::Interaction interaction) {
    *world.get_mut<engine::Interaction>(entity) = interaction;
}

}  // namespace velmorin::testing
