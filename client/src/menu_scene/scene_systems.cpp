/*
 * Builds the menu's 3D stage, changes its cast and tears it down. Each enter_scene sends the
 * standing cast off, publishes the new state's MenuStage and spawns four heroes with their rings
 * and floaters. Camera, lights, floor and decorations are made only when missing; otherwise they
 * stay, and blend_stage eases them to the new preset. MenuScene tags all that despawn_scene must
 * remove, while CastMember tags the part that is replaced on each entry.
 */
#include <cmath>
#include <ctime>
#include <numbers>

#include "engine/log/log.hpp"
#include "menu_scene/stage.hpp"
#include "menu_scene/systems.hpp"

#include <glm/gtc/quaternion.hpp>

namespace velmorin::menu_scene {

namespace {
using game_state::MenuScene;

constexpr float pi = std::numbers::pi_v<float>;
constexpr std::string_view LOG_TARGET = "velmorin::menu_scene";

// Radians about the vertical axis, counter-clockwise when seen from above.
glm::quat yaw_rotation(float yaw) { return glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)); }

// Materials start in the colours of the stage being entered, so a freshly built stage has nothing
// to blend. The returned handles are shared by all rings and orbs, which is why blend_stage can
// recolour them through one material.
MenuAssets build_stage_assets(const MenuStage& stage, engine::Assets<engine::Mesh>& meshes,
                              engine::Assets<engine::StandardMaterial>& materials) {
    engine::StandardMaterial floor;
    floor.base_color = stage.floor_color;
    floor.perceptual_roughness = 0.35f;
    floor.metallic = 0.4f;

    engine::StandardMaterial glow;
    // Unlit, so rings and orbs show the accent colour whatever the sun and lamp are doing.
    glow.unlit = true;
    glow.base_color = stage.accent_color;
    glow.emissive = glow_emissive(stage.accent_color);

    return MenuAssets{materials.add(floor), materials.add(glow),
                      meshes.add(engine::torus_mesh(0.035f, 0.965f, 24, 32)),
                      meshes.add(engine::icosphere_mesh(0.025f, 5))};
}

void spawn_stage(engine::Commands& commands, const MenuStage& stage, const game_state::common::AssetsResource& assets,
                 engine::Assets<engine::Mesh>& meshes, const MenuAssets& menu_assets) {
    engine::Camera camera;
    // Places this camera before the 2D one that carries the interface, which setup_ui_camera stops
    // from clearing.
    camera.order = -1;
    // The colour has to be of the custom kind: blend_stage skips the clear colour of any other.
    camera.clear_color = engine::ClearColorConfig::custom(stage.background_color);
    camera.projection = engine::PerspectiveProjection{camera_fov, 0.1f, 1000.0f};
    engine::DistanceFog fog;
    // Same colour as the background, so that far objects fade into it; blend_stage moves both by
    // the same fraction to keep them matched.
    fog.color = stage.background_color;
    fog.start = 9.0f;
    fog.end = 30.0f;
    // MenuCamera holds the resting position that blend_stage eases, while the transform is only a
    // first value that sway_camera replaces. enter_scene also takes this component as the sign
    // that a stage stands.
    commands.spawn(camera, engine::Camera3d{},
                   engine::Transform::from_translation(stage.camera_position).looking_at(stage_look_target),
                   engine::AmbientLight{stage.light_color, 70.0f}, fog,
                   MenuCamera{stage.camera_position, stage_look_target, stage_half_width(stage)}, MenuScene{});

    engine::DirectionalLight sun;
    sun.color = stage.light_color;
    sun.illuminance = 2800.0f;
    sun.shadows_enabled = false;
    commands.spawn(sun, engine::Transform::from_xyz(-3.0f, 6.0f, 6.0f).looking_at(glm::vec3(0.0f)), MenuScene{});

    engine::PointLight lamp;
    lamp.color = stage.accent_color;
    lamp.intensity = 350000.0f;
    lamp.range = 30.0f;
    lamp.radius = 0.0f;
    lamp.shadows_enabled = false;
    commands.spawn(lamp, engine::Transform::from_xyz(0.0f, 3.0f, -4.0f), MenuScene{});

    // Lowered by half its 0.2 height, so the top lies at y = 0, where heroes and decorations are
    // placed.
    commands.spawn(engine::Mesh3d{meshes.add(engine::cylinder_mesh(60.0f, 0.2f, 32, 1))},
                   engine::MeshMaterial3d<engine::StandardMaterial>{menu_assets.floor_material},
                   engine::Transform::from_xyz(0.0f, -0.1f, -2.0f), engine::NotShadowCaster{}, MenuScene{});

    std::mt19937& rng = menu_scene_rng();
    const bool february = is_february_utc(std::time(nullptr));
    for (int i = 0; i < decoration_count; ++i) {
        const float x = uniform_float(rng, -22.0f, 22.0f);
        // Behind the cast, whose rearmost slot is at z = -2. Seen from a camera at z = 9, the far
        // end at -26 is at least 35 units away, past the fog's end at 30, so the rows thin out
        // into the background.
        const float z = uniform_float(rng, -26.0f, -5.0f);
        const engine::Handle<engine::Scene> model = february ? assets.christmas_tree_scene : assets.cactus_scene;
        const float yaw = uniform_float(rng, 0.0f, 2.0f * pi);
        const float scale = uniform_float(rng, 0.4f, 0.75f);
        engine::Transform placement = engine::Transform::from_xyz(x, 0.0f, z);
        placement.rotation = yaw_rotation(yaw);
        placement.scale = glm::vec3(scale);
        commands.spawn(engine::SceneRoot{model}, placement, MenuScene{});
    }
}

void spawn_cast(engine::Commands& commands, const MenuStage& stage, const game_state::common::AssetsResource& assets,
                const MenuAssets& menu_assets, float delay) {
    // A shuffle of all classes, not four separate draws, so the four heroes are always of
    // different classes.
    const auto classes = shuffle_classes(menu_scene_rng());
    engine::log::debug(LOG_TARGET, "New cast: {}, {}, {}, {}", model::hero_class_names[std::size_t(classes[0])],
                       model::hero_class_names[std::size_t(classes[1])], model::hero_class_names[std::size_t(classes[2])],
                       model::hero_class_names[std::size_t(classes[3])]);
    // For a delay of 0.4 this is -0.4 / 0.8 = -0.5. Progress then passes 0 after 0.4 s, just as
    // the hero's SpawnDelay runs out, so ring and floaters grow as the hero appears.
    const float first_progress = -delay / grow_seconds;
    for (int h = 0; h < 4; ++h) {
        const model::HeroClass hero_class = classes[std::size_t(h)];
        const CastSlot& slot = stage.cast_slots[std::size_t(h)];

        engine::Transform placement = engine::Transform::from_xyz(slot.x, 0.0f, slot.z);
        // A slot's yaw is measured from facing +z, toward the camera. The models face -z, hence
        // the added half turn.
        placement.rotation = yaw_rotation(slot.yaw + pi);
        placement.scale = glm::vec3(hero_scale);
        // Starts hidden; drive_hero_animation reveals it once the spawn clip has posed it.
        // SpawnDelay is attached even when it is 0, as its removal starts the clip.
        commands.spawn(engine::SceneRoot{game_state::common::class_scene(assets, hero_class)}, placement,
                       engine::Visibility::Hidden, MenuScene{}, CastMember{}, SpawnDelay{delay},
                       MenuHero{game_state::common::class_animation4_clip(assets, hero_class),
                                game_state::common::class_animation5_clip(assets, hero_class),
                                game_state::common::class_animation1_clip(assets, hero_class)});

        // Lifted 0.02 so that it does not lie in the plane of the floor. Zero scale keeps it from
        // showing at full size before grow_in first runs.
        commands.spawn(engine::Mesh3d{menu_assets.ring_mesh},
                       engine::MeshMaterial3d<engine::StandardMaterial>{menu_assets.glow_material},
                       engine::Transform::from_xyz(slot.x, 0.02f, slot.z).with_scale(glm::vec3(0.0f)),
                       engine::NotShadowCaster{}, MenuScene{}, CastMember{}, GrowIn{first_progress});

        for (int j = 0; j < 5; ++j) {
            // Placed in world space beside the hero, not parented to it: when the hero walks off,
            // its floaters shrink where they are.
            const Floater floater = floater_for(h, j, slot);
            commands.spawn(engine::Mesh3d{menu_assets.orb_mesh},
                           engine::MeshMaterial3d<engine::StandardMaterial>{menu_assets.glow_material},
                           engine::Transform::from_translation(floater.base_position).with_scale(glm::vec3(0.0f)),
                           engine::NotShadowCaster{}, MenuScene{}, CastMember{}, GrowIn{first_progress}, floater);
        }
    }
}
}  // namespace

void enter_scene(engine::Res<engine::State<GameState>> state, engine::Res<game_state::common::AssetsResource> assets,
                 engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 std::optional<engine::Res<MenuAssets>> menu_assets,
                 engine::Query<engine::Entity, const engine::Transform&, engine::With<CastMember>,
                               engine::Without<Leaving>>
                     cast,
                 engine::Query<engine::Entity, engine::With<MenuCamera>> cameras, engine::Commands commands) {
    const MenuStage stage = stage_for(state->current);
    // The cast query leaves out members already on their way off. They keep their timers and do
    // not count here, so with nobody else standing the new heroes start at once.
    const float delay = cast.is_empty() ? 0.0f : start_delay;
    // Each member leaves by the side it stands on; x = 0 counts as right. Rings and floaters get a
    // direction too, though only heroes move by it.
    for (auto [member, transform] : cast)
        commands.entity(member).insert(Leaving{0.0f, transform.translation.x < 0.0f ? -1.0f : 1.0f});
    commands.insert_resource(stage);

    MenuAssets shared;
    // Testing the resource alone is not enough: despawn_scene removes the entities but leaves
    // MenuAssets in place. A missing camera shows that the stage has to be built again.
    if (!menu_assets || cameras.is_empty()) {
        shared = build_stage_assets(stage, *meshes, *materials);
        commands.insert_resource(shared);
        spawn_stage(commands, stage, *assets, *meshes, shared);
    } else {
        shared = **menu_assets;
    }
    spawn_cast(commands, stage, *assets, shared, delay);
}

// Also runs while no scene exists, when the query is empty and nothing happens. MenuStage and
// MenuAssets remain as resources.
void despawn_scene(engine::Query<engine::Entity, engine::With<game_state::MenuScene>> scene, engine::Commands commands) {
    for (auto [entity] : scene) commands.entity(entity).despawn();
}

}  // namespace velmorin::menu_scene
