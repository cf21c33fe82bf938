#include "game_state/common/assets_resource.hpp"

#include "util/stop.hpp"

#include <array>
#include <string>

namespace velmorin::game_state::common {

namespace {

using RecordField = CharacterAssets AssetsResource::*;

// Indexed by the class value.
constexpr std::array<RecordField, model::hero_class_count> class_fields = {
    &AssetsResource::warrior_assets,     // Warrior
    &AssetsResource::bowman_assets,      // Bowman
    &AssetsResource::wizard_assets,      // Wizard
    &AssetsResource::thief_assets,       // Thief
    &AssetsResource::robot_assets,       // Robot
    &AssetsResource::necromancer_assets, // Necromancer
    &AssetsResource::druid_assets,       // Druid
    &AssetsResource::troll_assets,       // Troll
    &AssetsResource::mermaid_assets,     // Mermaid
    &AssetsResource::scientist_assets,   // Scientist
    &AssetsResource::doctor_assets,      // Doctor
    &AssetsResource::medium_assets,      // Medium
    &AssetsResource::dwarf_assets,       // Dwarf
    &AssetsResource::ghost_assets,       // Ghost
};

RecordField class_field(model::HeroClass hero_class) {
    const auto index = static_cast<std::size_t>(hero_class);
    // Class values are checked when read, so anything else is a broken invariant.
    if (index >= class_fields.size()) util::stop_program("No class record for the class value " + std::to_string(index));
    return class_fields[index];
}

}  // namespace

std::uint8_t invocation_byte(std::optional<model::InvocationKind> invocation) {
    return invocation ? static_cast<std::uint8_t>(*invocation) : no_invocation;
}

const CharacterAssets& class_assets(const AssetsResource& assets, model::HeroClass hero_class) {
    return assets.*class_field(hero_class);
}

CharacterAssets& class_assets_mut(AssetsResource& assets, model::HeroClass hero_class) {
    return assets.*class_field(hero_class);
}

engine::Handle<engine::Scene> class_scene(const AssetsResource& assets, model::HeroClass hero_class) {
    return class_assets(assets, hero_class).scene;
}

engine::Handle<engine::Image> class_skin_image(const AssetsResource& assets, model::HeroClass hero_class) {
    return class_assets(assets, hero_class).skin_image;
}

engine::Handle<engine::AnimationClip> class_animation1_clip(const AssetsResource& assets, model::HeroClass hero_class) {
    return class_assets(assets, hero_class).animation1_clip;
}

engine::Handle<engine::AnimationClip> class_animation4_clip(const AssetsResource& assets, model::HeroClass hero_class) {
    return class_assets(assets, hero_class).animation4_clip;
}

engine::Handle<engine::AnimationClip> class_animation5_clip(const AssetsResource& assets, model::HeroClass hero_class) {
    return class_assets(assets, hero_class).animation5_clip;
}

const CharacterAssets& character_assets(const AssetsResource& assets, std::uint8_t invocation,
                                        model::HeroClass hero_class) {
    if (invocation != no_invocation && invocation < model::invocation_kind_count && !assets.invocation_assets.empty()) {
        auto found = assets.invocation_assets.find(static_cast<model::InvocationKind>(invocation));
        if (found != assets.invocation_assets.end()) return found->second;
    }
    return class_assets(assets, hero_class);
}

engine::Handle<engine::AnimationClip> character_animation1_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class) {
    return character_assets(assets, invocation, hero_class).animation1_clip;
}

engine::Handle<engine::AnimationClip> character_animation5_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class) {
    return character_assets(assets, invocation, hero_class).animation5_clip;
}

}  // namespace velmorin::game_state::common
