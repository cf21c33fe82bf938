/*
 * Moves the menu stage from frame to frame. Each hero's clips follow a small state machine:
 * start_idle_animation attaches a MenuHeroPlayer to an animation player found under a hero, and
 * drive_hero_animation advances it as SpawnDelay is removed and Leaving appears on the hero.
 * Growth, departure and floating write to transforms directly, from timers or the clock.
 * blend_stage eases colours and MenuCamera toward the MenuStage resource, and sway_camera turns
 * MenuCamera into the camera's actual transform.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "menu_scene/stage.hpp"
#include "menu_scene/systems.hpp"

#include <glm/gtc/quaternion.hpp>

namespace velmorin::menu_scene {

namespace {
constexpr float pi = std::numbers::pi_v<float>;

// The model's animation player sits somewhere inside the hero's scene instance.
template <class HeroQuery>
std::optional<engine::Entity> hero_of(engine::Entity player, engine::Query<const engine::Parent&>& parents,
                                      HeroQuery& heroes) {
    // The climb begins at the player's own entity, so a hero that carries its player directly is
    // found too. It gives up at the first entity without a parent.
    std::optional<engine::Entity> at = player;
    while (at) {
        if (heroes.contains(*at)) return at;
        const engine::Parent* parent = parents.get(*at);
        if (!parent) return std::nullopt;
        at = parent->get();
    }
    return std::nullopt;
}

// Clears whatever is playing first, so that the walk is not mixed with the spawn or idle clip.
// WalkingOff has no way out in drive_hero_animation, so a hero's walk is started once.
void walk_off(engine::AnimationPlayer& player, MenuHeroPlayer& hero_player) {
    player.stop_all();
    player.play(hero_player.walk_node).repeat_forever();
    hero_player.hero_state = std::uint8_t(HeroState::WalkingOff);
}
}  // namespace

void setup_ui_camera(engine::Query<engine::Entity, engine::Mut<engine::Camera>, engine::Added<engine::Camera2d>> cameras,
                     engine::Commands commands) {
    for (auto [entity, camera] : cameras) {
        // This camera draws over the stage, whose own camera has order -1; clearing here would
        // wipe the 3D picture.
        camera->clear_color = engine::ClearColorConfig::none();
        commands.entity(entity).insert(engine::IsDefaultUiCamera{});
    }
}

void start_idle_animation(engine::ResMut<engine::Assets<engine::AnimationGraph>> graphs,
                          engine::Query<engine::Entity, engine::Mut<engine::AnimationPlayer>,
                                        engine::Added<engine::AnimationPlayer>>
                              players,
                          engine::Query<const engine::Parent&> parents, engine::Query<const MenuHero&> heroes,
                          engine::Commands commands) {
    for (auto [entity, player] : players) {
        // Added matches a player only once, so the parent links up to the hero must already be in
        // place at this point. Players that belong to no hero are passed over.
        const std::optional<engine::Entity> hero_entity = hero_of(entity, parents, heroes);
        if (!hero_entity) continue;
        const MenuHero* hero = heroes.get(*hero_entity);
        engine::AnimationGraph graph;
        MenuHeroPlayer hero_player;
        hero_player.spawn_node = graph.add_clip(hero->spawn_clip, 1.0f);
        hero_player.idle_node = graph.add_clip(hero->idle_clip, 1.0f);
        hero_player.walk_node = graph.add_clip(hero->walk_clip, 1.0f);
        // hero_state keeps its default of 0, Waiting, so the clip is held until
        // drive_hero_animation releases it.
        commands.entity(entity).insert(engine::AnimationGraphHandle{graphs->add(std::move(graph))}, hero_player);
        // Played and paused at once, so that the clip is already active when drive_hero_animation
        // looks it up to resume it. It must not repeat: its end is what lets the hero go on to
        // Idle.
        player->play(hero_player.spawn_node).set_repeat(engine::RepeatAnimation::never()).pause();
    }
}

void drive_hero_animation(
    engine::Query<engine::Entity, engine::Mut<engine::AnimationPlayer>, engine::Mut<MenuHeroPlayer>> players,
    engine::Query<const engine::Parent&> parents,
    engine::Query<const SpawnDelay*, const Leaving*, engine::Mut<engine::Visibility>, engine::With<MenuHero>> heroes) {
    for (auto [entity, player, hero_player] : players) {
        const std::optional<engine::Entity> hero_entity = hero_of(entity, parents, heroes);
        if (!hero_entity) continue;
        // hero_of only returns an entity the heroes query contains, so the result can be
        // dereferenced without a test.
        auto hero = heroes.get(*hero_entity);
        auto& [delay, leaving, visibility] = *hero;
        switch (HeroState(hero_player.read().hero_state)) {
            case HeroState::Waiting: {
                // The component's presence is the signal, not its value: even a delay of 0 holds
                // the hero until release_delayed_heroes removes it. Leaving is not looked at here;
                // it takes effect from Spawning on.
                if (delay) break;
                if (engine::ActiveAnimation* spawn = player->animation_mut(hero_player.read().spawn_node)) spawn->resume();
                hero_player->hero_state = std::uint8_t(HeroState::Spawning);
                break;
            }
            case HeroState::Spawning: {
                // Visibility is settled before Leaving is examined, because neither Idle nor
                // WalkingOff changes it.
                const engine::ActiveAnimation* spawn = player.read().animation(hero_player.read().spawn_node);
                // Shown only once the spawn clip poses it: never in its bind pose.
                if (visibility.read() == engine::Visibility::Hidden && spawn && spawn->elapsed > 0.0f)
                    *visibility = engine::Visibility::Inherited;
                if (leaving) {
                    walk_off(*player, *hero_player);
                } else if (!spawn || spawn->is_finished()) {
                    // A missing spawn animation counts as a finished one, so the state cannot
                    // stick in Spawning. Leaving is tested first and wins over idling when both
                    // apply.
                    player->stop_all();
                    player->play(hero_player.read().idle_node).repeat_forever();
                    hero_player->hero_state = std::uint8_t(HeroState::Idle);
                }
                break;
            }
            case HeroState::Idle:
                if (leaving) walk_off(*player, *hero_player);
                break;
            // Nothing is left to decide: animate_leaving carries the hero away and despawns it.
            case HeroState::WalkingOff:
                break;
        }
    }
}

void release_delayed_heroes(engine::Res<engine::Time> time, engine::Query<engine::Entity, engine::Mut<SpawnDelay>> delays,
                            engine::Commands commands) {
    const float dt = time->delta_secs();
    for (auto [entity, delay] : delays) {
        // A delay of 0.4 with frames of 0.25 s goes to 0.15, then to -0.1, and is removed on the
        // second frame. A delay of 0 goes on the first run.
        delay->remaining -= dt;
        if (delay.read().remaining <= 0.0f) commands.entity(entity).remove<SpawnDelay>();
    }
}

// Members that are leaving are excluded because animate_leaving writes their scale; with both at
// work the two would overwrite each other.
void grow_in(engine::Res<engine::Time> time,
             engine::Query<engine::Entity, engine::Mut<GrowIn>, engine::Mut<engine::Transform>, engine::Without<Leaving>>
                 members,
             engine::Commands commands) {
    const float dt = time->delta_secs();
    for (auto [entity, growth, transform] : members) {
        // Progress counts in units of grow_seconds. A start of -0.5 needs 0.4 s to reach 0, during
        // which the scale stays 0, and another 0.8 s to reach 1.
        growth->progress += dt / grow_seconds;
        transform->scale = glm::vec3(grow_scale(growth.read().progress));
        // Overshooting 1 does no harm, as grow_scale clamps: the last scale written is exactly 1
        // before the component goes.
        if (growth.read().progress >= 1.0f) commands.entity(entity).remove<GrowIn>();
    }
}

void animate_leaving(engine::Res<engine::Time> time,
                     engine::Query<engine::Entity, engine::Mut<Leaving>, engine::Mut<engine::Transform>, const MenuHero*>
                         members,
                     engine::Commands commands) {
    const float dt = time->delta_secs();
    for (auto [entity, leaving, transform, hero] : members) {
        leaving->elapsed += dt;
        const Leaving now = leaving.read();
        if (hero) {
            // At 7 units a second a hero covers about 15.4 units in its 2.2 seconds before it is
            // despawned.
            transform->translation.x += now.direction * 7.0f * dt;
            // The model's front is its local -z. For direction +1 the turn is -90 degrees about y,
            // which brings -z onto +x, the way it walks.
            const glm::quat facing = glm::angleAxis(-now.direction * pi / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f));
            // The cap matters on frames longer than a sixth of a second: the turn then ends on the
            // target instead of passing it.
            transform->rotation = engine::slerp_shortest(transform.read().rotation, facing, std::min(6.0f * dt, 1.0f));
            if (now.elapsed > hero_leave_seconds) commands.entity(entity).despawn();
        } else {
            // Half size at 0.25 s and zero at 0.5 s, which is member_leave_seconds, so the despawn
            // is not seen. The lower bound keeps a late frame from giving a negative, mirrored
            // scale.
            transform->scale = glm::vec3(std::max(1.0f - 2.0f * now.elapsed, 0.0f));
            if (now.elapsed > member_leave_seconds) commands.entity(entity).despawn();
        }
    }
}

void animate_floaters(engine::Res<engine::Time> time, engine::Query<const Floater&, engine::Mut<engine::Transform>> floaters) {
    const float t = time->elapsed_secs();
    for (auto [floater, transform] : floaters) {
        // Position is worked out from total time and the fixed base, not added up, so floaters do
        // not drift. One loop takes about 7.9 s, and each floater's own angle keeps it out of step
        // with the others. Scale is left to grow_in and animate_leaving.
        const float a = floater.angle + 0.8f * t;
        transform->translation =
            floater.base_position + glm::vec3(0.15f * std::cos(a), 0.3f * std::sin(a), 0.15f * std::sin(a));
    }
}

void blend_stage(engine::Res<engine::Time> time, std::optional<engine::Res<MenuStage>> stage,
                 std::optional<engine::Res<MenuAssets>> menu_assets,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 engine::Query<engine::Mut<engine::Camera>, engine::Mut<MenuCamera>, engine::Mut<engine::AmbientLight>,
                               engine::Mut<engine::DistanceFog>>
                     cameras,
                 engine::Query<engine::Mut<engine::DirectionalLight>> suns,
                 engine::Query<engine::Mut<engine::PointLight>> lamps) {
    // enter_scene inserts both resources; until then there is nothing to blend toward.
    if (!stage || !menu_assets) return;
    const MenuStage& target = **stage;
    // One fraction serves every value below, so colours, lights and camera change at the same
    // pace.
    const float a = blend_fraction(time->delta_secs());
    const float half_width = stage_half_width(target);
    for (auto [camera, menu_camera, ambient, fog] : cameras) {
        if (camera.read().clear_color.kind == engine::ClearColorConfig::Kind::Custom)
            camera->clear_color.color = blend_color(camera.read().clear_color.color, target.background_color, a);
        fog->color = blend_color(fog.read().color, target.background_color, a);
        ambient->color = blend_color(ambient.read().color, target.light_color, a);
        const MenuCamera now = menu_camera.read();
        // Only the unswayed position is eased. Sway is added later, in sway_camera, and must not
        // be stored here or it would feed into the next blend.
        menu_camera->position = now.position + (target.camera_position - now.position) * a;
        menu_camera->half_width = blend_value(now.half_width, half_width, a);
    }
    for (auto [sun] : suns) sun->color = blend_color(sun.read().color, target.light_color, a);
    for (auto [lamp] : lamps) lamp->color = blend_color(lamp.read().color, target.accent_color, a);
    // The colours live in shared material assets, so a single write recolours everything that uses
    // the material.
    if (engine::StandardMaterial* floor = materials->get_mut((*menu_assets)->floor_material))
        floor->base_color = blend_color(floor->base_color, target.floor_color, a);
    if (engine::StandardMaterial* glow = materials->get_mut((*menu_assets)->glow_material)) {
        glow->base_color = blend_color(glow->base_color, target.accent_color, a);
        // Derived from the base colour just blended, not blended by itself, so the two keep their
        // ratio throughout.
        glow->emissive = glow_emissive(glow->base_color);
    }
}

void sway_camera(engine::Res<engine::Time> time,
                 engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
                 engine::Query<const MenuCamera&, const engine::Camera&, engine::Mut<engine::Transform>> cameras) {
    auto window = windows.single();
    if (!window) return;
    const engine::Window& primary = std::get<0>(*window);
    const float aspect = window_aspect(primary.resolution.width(), primary.resolution.height());
    const float t = time->elapsed_secs();
    for (auto [menu_camera, camera, transform] : cameras) {
        const auto* perspective = std::get_if<engine::PerspectiveProjection>(&camera.projection);
        // Framing needs a vertical field of view, which only a perspective projection supplies
        // here.
        if (!perspective) continue;
        // The transform is rebuilt from MenuCamera each time and its old value is never read, so
        // sway does not accumulate.
        const glm::vec3 eye = camera_placement(menu_camera, perspective->fov, aspect, t);
        *transform = engine::Transform::from_translation(eye).looking_at(menu_camera.look_target);
    }
}

}  // namespace velmorin::menu_scene
