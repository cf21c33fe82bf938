#pragma once

// Looking into a headless world the way a player looks at a screen: the
// entities that carry a marker, the texts under a node, a press on a button.

#include "engine/app/app.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/ui/visual.hpp"
#include "game_state/common/ability_icons.hpp"
#include "game_state/common/equipment_icons.hpp"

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

// Every ability and equipment icon the hero edition screen asks for, as empty images.
inline void insert_blank_icons(engine::App& app) {
    game_state::common::AbilityIcons ability_icons;
    for (auto key : game_state::common::ability_icon_keys()) ability_icons.icons[key] = {};
    app.insert_resource(std::move(ability_icons));
    game_state::common::EquipmentIcons equipment_icons;
    for (auto key : game_state::common::equipment_icon_keys()) equipment_icons.icons[key] = {};
    app.insert_resource(std::move(equipment_icons));
}

inline void set_interaction(engine::World& world, engine::Entity entity, engine::Interaction interaction) {
    *world.get_mut<engine::Interaction>(entity) = interaction;
}

}  // namespace velmorin::testing
