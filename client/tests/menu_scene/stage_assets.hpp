/*
 * Builds each hero class's model path and asks the asset server for the scene and three animation
 * clips inside that file, then for two standalone scenes. class_path gives the bare file path, and
 * load_stage_assets adds the label after # that picks one part of it. The results are gathered in
 * one AssetsResource, returned by value.
 */
#pragma once
// The models the menu stage reads, loaded the way the loading screen does: for the stage's render tests and
// the home frame's benchmark.
#include "engine/asset_server/server.hpp"
#include "game_state/common/assets_resource.hpp"

#include <cctype>
#include <string>

namespace velmorin::menu_scene::testing {

inline std::string class_path(model::HeroClass hero_class) {
    std::string d(model::hero_class_names[std::size_t(hero_class)]);
    // tolower takes no negative value but EOF, so a plain char is made unsigned first.
    for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
    return "3d_model/" + d + "/" + d + ".glb";
}

inline game_state::common::AssetsResource load_stage_assets(engine::AssetServer& server) {
    game_state::common::AssetsResource assets;
    for (std::size_t c = 0; c < model::hero_class_count; ++c) {
        const auto hero_class = model::HeroClass(c);
        const std::string model = class_path(hero_class);
        auto& record = game_state::common::class_assets_mut(assets, hero_class);
        record.scene = server.load<engine::Scene>(model + "#Scene0");
        record.animation1_clip = server.load<engine::AnimationClip>(model + "#Animation1");
        record.animation4_clip = server.load<engine::AnimationClip>(model + "#Animation4");
        record.animation5_clip = server.load<engine::AnimationClip>(model + "#Animation5");
    }
    assets.cactus_scene = server.load<engine::Scene>("3d_model/cactus.glb#Scene0");
    assets.christmas_tree_scene = server.load<engine::Scene>("3d_model/christmas_tree.gltf#Scene0");
    return assets;
}

}  // namespace velmorin::menu_scene::testing
