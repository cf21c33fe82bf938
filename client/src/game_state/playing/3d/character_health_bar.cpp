/*
 * Gives every newly added character a health bar: a root entity with a coloured fill as its child,
 * tied to the character only by equal character ids. A change in the received effects rescales the
 * fill, and a change in the character's transform places and turns the root again. When a
 * character is marked as removed, its bar gets the same mark. The systems share no state beyond
 * the components, so each finds its bars by going through them and comparing ids.
 */
#include "game_state/playing/3d/character_health_bar.hpp"

#include "game_state/playing/3d/world_schedule.hpp"
#include "rules/characteristics.hpp"

#include <cmath>
#include <vector>

namespace velmorin::game_state::playing::three_d {

namespace {

std::optional<glm::vec3> single_camera(const BattleCameras& cameras) {
    auto camera = cameras.single();
    if (!camera) return std::nullopt;
    auto [transform] = *camera;
    return transform.translation;
}

}  // namespace

float health_ratio(const model::Hero& hero, std::span<const model::AbilityEffect> effects) {
    const rules::Health health = rules::current_health(hero, effects);
    // A maximum of 0 would divide by zero below.
    if (health.maximum == 0) return 0.0f;
    // No upper clamp: the current health never exceeds the maximum.
    const float ratio = static_cast<float>(health.current) / static_cast<float>(health.maximum);
    // 30 of 40 gives 0.75. A ratio below zero would mirror the fill through its negative scale, so
    // it becomes 0 here.
    return std::isfinite(ratio) && ratio > 0.0f ? ratio : 0.0f;
}

engine::Transform health_bar_transform(glm::vec3 at, bool lifted, glm::vec3 camera) {
    const float h = lifted ? 2.7f : 1.7f;
    // at.x and at.z cancel out, so bars at the same height turn the same way wherever they stand:
    // a camera at (0, 10, 8) and h 1.7 give (0, -11.7, -8).
    const glm::vec3 direction((at.x - camera.x) - at.x, -camera.y - h, (at.z - camera.z) - at.z);
    return engine::Transform::from_xyz(at.x, h, at.z).looking_to(direction, glm::vec3(0.0f, 1.0f, 0.0f));
}

// Scaling works from the centre, so the fill also moves left by half the length it loses. At ratio
// 0.5 a fill 0.9 wide has its centre at -0.225 and its left end still at -0.45.
void set_health_fill(engine::Transform& fill, float ratio) {
    fill.scale.x = ratio;
    fill.translation.x = (1.0f - ratio) * -0.9f * 0.5f;
}

namespace {

void spawn_character_health_bar(
    engine::Commands commands,
    engine::Query<const CharacterComponent&, const engine::Transform&, const CharacterLifted*,
                  engine::Added<CharacterComponent>>
        added,
    BattleCameras cameras, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::StandardMaterial>> materials) {
    const std::optional<glm::vec3> camera = single_camera(cameras);
    for (auto [character, transform, lifted] : added) {
        // Without exactly one camera the bar waits, unturned, for the character's next move.
        engine::Transform placed =
            camera ? health_bar_transform(transform.translation, lifted != nullptr, *camera)
                   : engine::Transform::from_xyz(transform.translation.x, lifted ? 2.7f : 1.7f, transform.translation.z);
        engine::StandardMaterial fill_material =
            engine::material_from_color(engine::Color::srgb(1.0f, 0.27f, 0.0f, 1.0f));
        // The fill lies in the same plane as the background, so only this bias sets the two apart
        // in depth.
        fill_material.depth_bias = 10.0f;
        // Spawned before the root, which needs the fill's entity for add_child. It starts with the
        // default transform; change_character_health_bar sets its length once it finds the new
        // bar.
        const engine::Entity fill = commands
                                        .spawn(engine::Mesh3d{meshes->add(engine::rectangle_mesh(0.45f, 0.05f))},
                                               engine::MeshMaterial3d<engine::StandardMaterial>{
                                                   materials->add(std::move(fill_material))},
                                               engine::Transform{}, engine::NotShadowCaster{})
                                        .id();
        commands
            .spawn(engine::Mesh3d{meshes->add(engine::rectangle_mesh(0.5f, 0.1f))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{
                       materials->add(engine::material_from_color(engine::Color::srgb(0.13f, 0.14f, 0.16f, 1.0f)))},
                   placed, engine::Visibility::Inherited, engine::NotShadowCaster{}, CharacterHealthBar{character.id})
            .add_child(fill);
    }
}

void change_character_health_bar(
    engine::Query<const CharacterHealthBar&, engine::Added<CharacterHealthBar>> added,
    engine::Query<const CharacterHealthBar&, const engine::Children&> bars,
    engine::Query<const CharacterComponent&, engine::Ref<AbilityEffectReceived>> characters,
    engine::Query<engine::Mut<engine::Transform>, engine::Without<CharacterHealthBar>,
                  engine::Without<CharacterComponent>>
        fills) {
    // A new bar counts as well as changed effects, since its fill has no length set yet. The
    // pointers lead into the bar components and hold only for this run.
    std::vector<const std::string*> fresh;
    for (auto [bar] : added) fresh.push_back(&bar.character_id);
    for (auto [character, received] : characters) {
        bool wanted = received.is_changed();
        for (const std::string* id : fresh) wanted = wanted || *id == character.id;
        if (!wanted) continue;
        const float ratio = health_ratio(character.hero, received->effects);
        for (auto [bar, children] : bars) {
            if (bar.character_id != character.id) continue;
            for (engine::Entity child : children.entities) {
                auto fill = fills.get(child);
                if (fill) set_health_fill(**fill, ratio);
            }
        }
    }
}

void position_character_health_bar(
    engine::Query<const CharacterComponent&, engine::Ref<engine::Transform>, const CharacterLifted*> characters,
    BattleCameras cameras,
    engine::Query<const CharacterHealthBar&, engine::Mut<engine::Transform>, engine::Without<CharacterComponent>> bars) {
    std::optional<glm::vec3> camera;
    // Tells a camera not looked up yet from a lookup that found none.
    bool camera_read = false;
    for (auto [character, transform, lifted] : characters) {
        // Only a change of the character's transform moves its bar; a camera that moves alone
        // leaves the bars turned as they were.
        if (!transform.is_changed()) continue;
        if (!camera_read) {
            camera = single_camera(cameras);
            camera_read = true;
        }
        if (!camera) return;
        for (auto [bar, bar_transform] : bars) {
            if (bar.character_id != character.id) continue;
            *bar_transform = health_bar_transform(transform->translation, lifted != nullptr, *camera);
        }
    }
}

void despawn_character_health_bar(
    engine::Commands commands,
    engine::Query<const CharacterComponent&, engine::Added<common::RemovedEntity>> removed,
    engine::Query<engine::Entity, const CharacterHealthBar&> bars) {
    // The bar is no child of its character, so it has to be found by id and marked on its own.
    for (auto [character] : removed) {
        for (auto [entity, bar] : bars) {
            if (bar.character_id == character.id) commands.entity(entity).insert(common::RemovedEntity{});
        }
    }
}

}  // namespace

void register_character_health_bar(engine::App& app) {
    using engine::system;
    app.add_systems(engine::Update,
                    world_systems(Playing3dPhase::Bars, system<spawn_character_health_bar>(), system<despawn_character_health_bar>(),
                                  system<change_character_health_bar>(),
                                  system<position_character_health_bar>()));
}

}  // namespace velmorin::game_state::playing::three_d
