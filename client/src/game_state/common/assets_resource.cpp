/*
 * Maps a hero class, or an invocation where one applies, to its record of model, skin and
 * animation handles. load_class_assets fills a class's record through the asset server, and the
 * getters then read handles from it; before that call they return whatever the record already
 * held. Class access goes through class_field, which turns the enum value into a pointer to a
 * member of AssetsResource and stops the program on a value out of range.
 */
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

// The table is positional, so its entries must follow the order of the enum. A class added at the
// end without an entry would leave a null member pointer, which the range check does not catch.
RecordField class_field(model::HeroClass hero_class) {
    const auto index = static_cast<std::size_t>(hero_class);
    // Class values are checked when read, so anything else is a broken invariant.
    if (index >= class_fields.size()) util::stop_program("No class record for the class value " + std::to_string(index));
    return class_fields[index];
}

}  // namespace

// Packs the optional into one byte, with no_invocation standing for none; character_assets reads
// the same form.
std::uint8_t invocation_byte(std::optional<model::InvocationKind> invocation) {
    return invocation ? static_cast<std::uint8_t>(*invocation) : no_invocation;
}

// The name serves as both folder and file stem in load_class_assets, so it must match the asset
// tree. The list is positional like class_fields and has to change together with it.
std::string_view class_directory(model::HeroClass hero_class) {
    static constexpr std::array<std::string_view, model::hero_class_count> directories = {
        "warrior", "bowman", "wizard", "thief", "robot", "necromancer", "druid",
        "troll", "mermaid", "scientist", "doctor", "medium", "dwarf", "ghost",
    };
    const auto index = static_cast<std::size_t>(hero_class);
    if (index >= directories.size()) util::stop_program("No folder for the class value " + std::to_string(index));
    return directories[index];
}

// Writes the handles into the class's record and also returns them as tracked handles: the scene,
// then the skin, then the six clips. A second call for the same class replaces the handles in the
// record.
std::vector<TrackedHandle> load_class_assets(AssetsResource& assets, model::HeroClass hero_class,
                                             engine::AssetServer& server) {
    const std::string directory(class_directory(hero_class));
    const std::string model = "3d_model/" + directory + "/" + directory + ".glb";
    CharacterAssets& record = class_assets_mut(assets, hero_class);
    // The part after # selects one item inside the model file; for the warrior the path is
    // 3d_model/warrior/warrior.glb#Scene0.
    record.scene = server.load<engine::Scene>(model + "#Scene0");
    record.skin_image = server.load<engine::Image>("3d_model/" + directory + "/" + directory + ".png");
    // Pointers to the fields let one loop fill them, so the position in this array is also the
    // animation number in the file. Reordering it would swap the clips.
    engine::Handle<engine::AnimationClip>* clips[] = {&record.animation0_clip, &record.animation1_clip,
                                                      &record.animation2_clip, &record.animation3_clip,
                                                      &record.animation4_clip, &record.animation5_clip};
    for (std::size_t i = 0; i < std::size(clips); ++i)
        *clips[i] = server.load<engine::AnimationClip>(model + "#Animation" + std::to_string(i));

    std::vector<TrackedHandle> tracked;
    // One scene, one image and six clips make eight.
    tracked.reserve(8);
    tracked.push_back(TrackedHandle::of(record.scene));
    tracked.push_back(TrackedHandle::of(record.skin_image));
    for (const auto* clip : clips) tracked.push_back(TrackedHandle::of(*clip));
    return tracked;
}

// The reference points into assets, so it must not outlive that object.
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

// Prefers the invocation's own record and falls back to that of the class when the byte is
// no_invocation, is out of range or has no entry in the map. Callers therefore get a record in
// each of these cases, but hero_class must be valid for the fallback.
const CharacterAssets& character_assets(const AssetsResource& assets, std::uint8_t invocation,
                                        model::HeroClass hero_class) {
    // The range check comes before the cast, so only bytes below invocation_kind_count are turned
    // into a kind.
    if (invocation != no_invocation && invocation < model::invocation_kind_count && !assets.invocation_assets.empty()) {
        auto found = assets.invocation_assets.find(static_cast<model::InvocationKind>(invocation));
        if (found != assets.invocation_assets.end()) return found->second;
    }
    return class_assets(assets, hero_class);
}

// Unlike class_animation1_clip, this goes through character_assets, so an invocation with its own
// record plays its own clip rather than that of the class.
engine::Handle<engine::AnimationClip> character_animation1_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class) {
    return character_assets(assets, invocation, hero_class).animation1_clip;
}

engine::Handle<engine::AnimationClip> character_animation5_clip(const AssetsResource& assets, std::uint8_t invocation,
                                                                model::HeroClass hero_class) {
    return character_assets(assets, invocation, hero_class).animation5_clip;
}

}  // namespace velmorin::game_state::common
