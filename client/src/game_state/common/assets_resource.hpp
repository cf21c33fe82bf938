#pragma once

// Every asset handle the screens and the battle use, filled once on entering
// `Loading`; afterwards read only, through copies.

#include "engine/animation/clip.hpp"
#include "engine/asset/assets.hpp"
#include "engine/asset_server/server.hpp"
#include "engine/audio/audio.hpp"
#include "model/identifiers.hpp"
#include "engine/render/image.hpp"
#include "engine/text/font_source.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
// The scene asset kind belongs to the glTF import; a handle needs only its name.
struct Scene;
}  // namespace engine

namespace velmorin::game_state::common {

// A second reference to a loaded asset that forgets its type but not its kind:
// what the loading screen watches. Without `keep` it only names the asset.
struct TrackedHandle {
    engine::AssetId id;
    std::shared_ptr<const void> keep;

    template <class T>
    static TrackedHandle of(const engine::Handle<T>& handle) {
        return {engine::AssetId::of(handle), handle.strong};
    }
    bool is_strong() const { return keep != nullptr; }
};

// A character's model, skin and six clips, in the order of its model file.
struct CharacterAssets {
    engine::Handle<engine::Scene> scene;
    engine::Handle<engine::Image> skin_image;
    engine::Handle<engine::AnimationClip> animation0_clip;  // hit
    engine::Handle<engine::AnimationClip> animation1_clip;  // walk
    engine::Handle<engine::AnimationClip> animation2_clip;  // dying
    engine::Handle<engine::AnimationClip> animation3_clip;  // get hit
    engine::Handle<engine::AnimationClip> animation4_clip;  // spawn
    engine::Handle<engine::AnimationClip> animation5_clip;  // waiting

    bool operator==(const CharacterAssets&) const = default;
};

// Default-constructed handles name no asset: they are the placeholders every
// field holds until the loading tasks run.
struct AssetsResource {
    CharacterAssets warrior_assets;
    CharacterAssets bowman_assets;
    CharacterAssets wizard_assets;
    CharacterAssets necromancer_assets;
    CharacterAssets ghost_assets;
    CharacterAssets doctor_assets;
    CharacterAssets scientist_assets;
    CharacterAssets troll_assets;
    CharacterAssets dwarf_assets;
    CharacterAssets druid_assets;
    CharacterAssets robot_assets;
    CharacterAssets mermaid_assets;
    CharacterAssets thief_assets;
    CharacterAssets medium_assets;

    engine::Handle<engine::FontSource> font;
    engine::Handle<engine::Scene> cactus_scene;
    engine::Handle<engine::Scene> christmas_tree_scene;
    engine::Handle<engine::Scene> death_trap_scene;
    engine::Handle<engine::Scene> zone_trap_scene;
    engine::Handle<engine::Scene> surgical_trap_scene;
    engine::Handle<engine::Image> cogwheel_image;
    engine::Handle<engine::Image> add_hero_image;
    engine::Handle<engine::Image> timer_image;
    engine::Handle<engine::Image> back_image;
    engine::Handle<engine::Image> coins_image;
    engine::Handle<engine::Image> move_image;
    engine::Handle<engine::Image> hourglass_ok_image;
    engine::Handle<engine::Image> hourglass_ko_image;
    engine::Handle<engine::Image> forbidden_image;
    engine::Handle<engine::AudioSource> battle_sound;
    engine::Handle<engine::AudioSource> welcome_sound;
    engine::Handle<engine::AudioSource> walk_sound;
    engine::Handle<engine::AudioSource> click_sound;
    engine::Handle<engine::Scene> block_1_scene;
    engine::Handle<engine::Scene> block_2_scene;
    engine::Handle<engine::Scene> block_3_scene;
    engine::Handle<engine::Scene> block_4_scene;
    engine::Handle<engine::Scene> block_5_scene;
    engine::Handle<engine::Scene> block_6_scene;
    engine::Handle<engine::Scene> block_7_scene;
    engine::Handle<engine::Scene> block_8_scene;

    // Every summon kind with a model of its own (all but `Double`) once loaded.
    std::unordered_map<model::InvocationKind, CharacterAssets> invocation_assets;
};

// The summon kind as one byte: 255 is a hero, not a summon.
inline constexpr std::uint8_t no_invocation = 255;

std::uint8_t invocation_byte(std::optional<model::InvocationKind> invocation);

// The record of a class, by a fixed table (the fields are not in the order of
// the class values).
const CharacterAssets& class_assets(const AssetsResource& assets, model::HeroClass hero_class);
CharacterAssets& class_assets_mut(AssetsResource& assets, model::HeroClass hero_class);

// The folder of a class's files under "3d_model/": its name in lower case.
std::string_view class_directory(model::HeroClass hero_class);

// Asks for the model, skin and six clips of a class, stores them in its record
// and hands back a tracked copy of each, in the record's order.
std::vector<TrackedHandle> load_class_assets(AssetsResource& assets, model::HeroClass hero_class,
                                             engine::AssetServer& server);

engine::Handle<engine::Scene> class_scene(const AssetsResource& assets, model::HeroClass hero_class);
engine::Handle<engine::Image> class_skin_image(const AssetsResource& assets, model::HeroClass hero_class);
engine::Handle<engine::AnimationClip> class_animation1_clip(const AssetsResource& assets, model::HeroClass hero_class);
engine::Handle<engine::AnimationClip> class_animation4_clip(const AssetsResource& assets, model::HeroClass hero_class);
engine::Handle<engine::AnimationClip> class_animation5_clip(const AssetsResource& assets, model::HeroClass hero_class);

// A summon's own record when it has one, else the record of its class.
const CharacterAssets& character_assets(const AssetsResource& assets, std::uint8_t invocation,
                                        model::HeroClass hero_class);

engine::Handle<engine::AnimationClip> character_animation1_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class);
engine::Handle<engine::AnimationClip> character_animation5_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class);

}  // namespace velmorin::game_state::common
