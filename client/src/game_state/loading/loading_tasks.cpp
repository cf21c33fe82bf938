/*
 * Builds the ordered list of loading tasks that the queue runs later. Nothing is requested while
 * the list is built: each task is a closure that, when run, asks the server for its files, stores
 * the handles in `AssetsResource` and returns tracked copies for the loading screen to watch.
 * Single files share one template, hero classes delegate to `load_class_assets`, and all summons
 * load in one task through `load_summon_assets`.
 */
#include "game_state/loading/loading_tasks.hpp"

#include <array>
#include <string>

#include "util/stop.hpp"

namespace velmorin::game_state::loading {

namespace {

using model::HeroClass;
using model::InvocationKind;

// Pairs a path with the `AssetsResource` member that receives the handle; `T` is deduced from that
// member, so the asset type requested always matches the field. The closure keeps the bare `path`
// pointer, not a copy of the characters, so the string must outlive the task. String literals do.
template <class T>
AssetLoadTask single_file_task(const char* path, engine::Handle<T> AssetsResource::*field) {
    return {[path, field](AssetsResource& assets, engine::AssetServer& server) {
        assets.*field = server.load<T>(path);
        return std::vector<TrackedHandle>{TrackedHandle::of(assets.*field)};
    }};
}

// The class is captured by value, as the task runs long after the loop variable that supplied it
// is gone.
AssetLoadTask class_task(HeroClass hero_class) {
    return {[hero_class](AssetsResource& assets, engine::AssetServer& server) {
        return common::load_class_assets(assets, hero_class, server);
    }};
}

}  // namespace

std::string_view summon_directory(InvocationKind kind) {
    // Indexed by the numeric value of the kind, so the order must follow the enum, and a new kind
    // needs its entry at the matching place. `Double` keeps an entry to hold the later positions,
    // although no model is loaded for it.
    static constexpr std::array<std::string_view, model::invocation_kind_count> directories = {
        "apprentice", "magic_dial", "double", "sincere", "tree", "diciple", "dragon_robot", "workbench", "greed",
    };
    const auto index = static_cast<std::size_t>(kind);
    // Checked before the array is indexed; a value outside the enum stops the program instead of
    // reading past the end.
    if (index >= directories.size()) util::stop_program("No folder for the summon value " + std::to_string(index));
    return directories[index];
}

std::vector<TrackedHandle> load_summon_assets(AssetsResource& assets, engine::AssetServer& server) {
    // `Double` takes the look of the hero it copies: it has no model.
    constexpr InvocationKind kinds[] = {
        InvocationKind::Apprentice, InvocationKind::MagicDial, InvocationKind::Diciple, InvocationKind::DragonRobot,
        InvocationKind::Workbench,  InvocationKind::Tree,      InvocationKind::Sincere, InvocationKind::Greed,
    };
    std::vector<TrackedHandle> tracked;
    // Eight handles a kind: one scene, one skin and six clips. With eight kinds that makes 64.
    tracked.reserve(std::size(kinds) * 8);
    for (InvocationKind kind : kinds) {
        const std::string directory(summon_directory(kind));
        // The name serves as both folder and file stem: `Tree` gives
        // "3d_model/invocation/tree/tree", then ".glb" for the model and ".png" for the skin. The
        // spelling in the table must match the files exactly.
        const std::string base = "3d_model/invocation/" + directory + "/" + directory;
        const std::string model = base + ".glb";
        common::CharacterAssets record;
        record.scene = server.load<engine::Scene>(model + "#Scene0");
        record.skin_image = server.load<engine::Image>(base + ".png");
        // Pointers to the record's fields let one loop tie clip i to "#Animation" plus i, from 0
        // to 5, so the order of this list decides which animation lands in which field. They point
        // into `record` and must not be used after it is moved.
        engine::Handle<engine::AnimationClip>* clips[] = {&record.animation0_clip, &record.animation1_clip,
                                                          &record.animation2_clip, &record.animation3_clip,
                                                          &record.animation4_clip, &record.animation5_clip};
        for (std::size_t i = 0; i < std::size(clips); ++i)
            *clips[i] = server.load<engine::AnimationClip>(model + "#Animation" + std::to_string(i));
        // The tracked copies are made before the record is moved into the map; afterwards its
        // handles could no longer be relied on.
        tracked.push_back(TrackedHandle::of(record.scene));
        tracked.push_back(TrackedHandle::of(record.skin_image));
        for (const auto* clip : clips) tracked.push_back(TrackedHandle::of(*clip));
        // Stored by kind, so a second run replaces the record instead of adding another.
        assets.invocation_assets[kind] = std::move(record);
    }
    return tracked;
}

std::vector<AssetLoadTask> build_loading_tasks() {
    std::vector<AssetLoadTask> tasks;
    // 27 single files, 14 classes and one task for the summons. The number only saves
    // reallocations; the bar uses the real size of the queue, so a further task needs no other
    // change for it.
    tasks.reserve(42);
    tasks.push_back(single_file_task("fonts/Lato-Medium.ttf", &AssetsResource::font));
    // The label after "#" picks one scene inside the glTF file, which can hold several; the field
    // then receives a scene handle rather than the whole file.
    tasks.push_back(single_file_task("3d_model/cactus.glb#Scene0", &AssetsResource::cactus_scene));
    tasks.push_back(single_file_task("3d_model/christmas_tree.gltf#Scene0", &AssetsResource::christmas_tree_scene));
    tasks.push_back(single_file_task("3d_model/death_trap.gltf#Scene0", &AssetsResource::death_trap_scene));
    tasks.push_back(single_file_task("3d_model/zone_trap.gltf#Scene0", &AssetsResource::zone_trap_scene));
    tasks.push_back(single_file_task("3d_model/surgical_trap.gltf#Scene0", &AssetsResource::surgical_trap_scene));
    tasks.push_back(single_file_task("cogwheel.png", &AssetsResource::cogwheel_image));
    tasks.push_back(single_file_task("add_hero.png", &AssetsResource::add_hero_image));
    tasks.push_back(single_file_task("timer.png", &AssetsResource::timer_image));
    tasks.push_back(single_file_task("back.png", &AssetsResource::back_image));
    tasks.push_back(single_file_task("coins.png", &AssetsResource::coins_image));
    tasks.push_back(single_file_task("move.png", &AssetsResource::move_image));
    tasks.push_back(single_file_task("hourglass_ok.png", &AssetsResource::hourglass_ok_image));
    tasks.push_back(single_file_task("hourglass_ko.png", &AssetsResource::hourglass_ko_image));
    tasks.push_back(single_file_task("forbidden.png", &AssetsResource::forbidden_image));
    tasks.push_back(single_file_task("sound/battle_sound.mp3", &AssetsResource::battle_sound));
    tasks.push_back(single_file_task("sound/welcome_sound.mp3", &AssetsResource::welcome_sound));
    tasks.push_back(single_file_task("sound/walk.mp3", &AssetsResource::walk_sound));
    tasks.push_back(single_file_task("sound/click.mp3", &AssetsResource::click_sound));
    tasks.push_back(single_file_task("3d_model/board/block_1.glb#Scene0", &AssetsResource::block_1_scene));
    tasks.push_back(single_file_task("3d_model/board/block_2.glb#Scene0", &AssetsResource::block_2_scene));
    tasks.push_back(single_file_task("3d_model/board/block_3.glb#Scene0", &AssetsResource::block_3_scene));
    tasks.push_back(single_file_task("3d_model/board/block_4.glb#Scene0", &AssetsResource::block_4_scene));
    tasks.push_back(single_file_task("3d_model/board/block_5.glb#Scene0", &AssetsResource::block_5_scene));
    tasks.push_back(single_file_task("3d_model/board/block_6.glb#Scene0", &AssetsResource::block_6_scene));
    tasks.push_back(single_file_task("3d_model/board/block_7.glb#Scene0", &AssetsResource::block_7_scene));
    tasks.push_back(single_file_task("3d_model/board/block_8.glb#Scene0", &AssetsResource::block_8_scene));
    // In the order of the class records, not of the class values.
    for (HeroClass hero_class : {HeroClass::Warrior, HeroClass::Bowman, HeroClass::Wizard, HeroClass::Necromancer,
                                 HeroClass::Ghost, HeroClass::Doctor, HeroClass::Scientist, HeroClass::Troll,
                                 HeroClass::Dwarf, HeroClass::Druid, HeroClass::Robot, HeroClass::Mermaid,
                                 HeroClass::Thief, HeroClass::Medium})
        tasks.push_back(class_task(hero_class));
    // A plain function fits `run` as well as a closure does. It counts as one task in the bar's
    // first half, while its 64 handles weigh on the second.
    tasks.push_back({load_summon_assets});
    return tasks;
}

}  // namespace velmorin::game_state::loading
