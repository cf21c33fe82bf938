/*
 * These systems pass work on through components and resources instead of calling each other.
 * enter_scene puts SpawnDelay, GrowIn and Leaving on entities; the per-frame systems advance those
 * timers, then remove the component or despawn its entity. MenuStage is the target and MenuCamera
 * the eased value between it and the camera's transform.
 */
#pragma once
// The systems of the 3D stage behind the menus.

#include "engine/animation/player.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/gltf/scene_asset.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"
#include "game_state/common/assets_resource.hpp"
#include "game_state/game_state.hpp"
#include "menu_scene/components.hpp"

#include <optional>

namespace velmorin::menu_scene {

// On entering a menu state: builds the stage when it is missing, sends the
// standing cast off and brings a new one in.
void enter_scene(engine::Res<engine::State<GameState>> state, engine::Res<game_state::common::AssetsResource> assets,
                 engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 std::optional<engine::Res<MenuAssets>> menu_assets,
                 engine::Query<engine::Entity, const engine::Transform&, engine::With<CastMember>,
                               engine::Without<Leaving>>
                     cast,
                 engine::Query<engine::Entity, engine::With<MenuCamera>> cameras, engine::Commands commands);

// Takes every entity tagged MenuScene, cast and stage alike. The next enter_scene notices the
// missing camera and builds anew.
void despawn_scene(engine::Query<engine::Entity, engine::With<game_state::MenuScene>> scene, engine::Commands commands);

// Acts on a 2D camera once, when it first appears: stops it from clearing and marks it as the
// default for the interface.
void setup_ui_camera(engine::Query<engine::Entity, engine::Mut<engine::Camera>, engine::Added<engine::Camera2d>> cameras,
                     engine::Commands commands);

// Builds one animation graph per hero player from the clips in MenuHero, and leaves the spawn clip
// paused at its start.
void start_idle_animation(engine::ResMut<engine::Assets<engine::AnimationGraph>> graphs,
                          engine::Query<engine::Entity, engine::Mut<engine::AnimationPlayer>,
                                        engine::Added<engine::AnimationPlayer>>
                              players,
                          engine::Query<const engine::Parent&> parents, engine::Query<const MenuHero&> heroes,
                          engine::Commands commands);

// SpawnDelay and Leaving come as pointers, null when the hero does not carry them; their presence
// or absence drives the changes of state. Visibility is written on the hero, not on the player's
// entity.
void drive_hero_animation(
    engine::Query<engine::Entity, engine::Mut<engine::AnimationPlayer>, engine::Mut<MenuHeroPlayer>> players,
    engine::Query<const engine::Parent&> parents,
    engine::Query<const SpawnDelay*, const Leaving*, engine::Mut<engine::Visibility>, engine::With<MenuHero>> heroes);

// Removing the component, not reaching zero, is what lets drive_hero_animation start the hero.
void release_delayed_heroes(engine::Res<engine::Time> time, engine::Query<engine::Entity, engine::Mut<SpawnDelay>> delays,
                            engine::Commands commands);

// Handles rings and floaters; heroes carry no GrowIn and keep the scale they were spawned with.
void grow_in(engine::Res<engine::Time> time,
             engine::Query<engine::Entity, engine::Mut<GrowIn>, engine::Mut<engine::Transform>, engine::Without<Leaving>>
                 members,
             engine::Commands commands);

// The optional MenuHero decides the manner of leaving: with it a member turns and walks off,
// without it the member shrinks in place. Either way it is despawned when its time is up.
void animate_leaving(engine::Res<engine::Time> time,
                     engine::Query<engine::Entity, engine::Mut<Leaving>, engine::Mut<engine::Transform>, const MenuHero*>
                         members,
                     engine::Commands commands);

// Writes translation only, so it can run on floaters that are growing or shrinking.
void animate_floaters(engine::Res<engine::Time> time, engine::Query<const Floater&, engine::Mut<engine::Transform>> floaters);

// Does nothing until both optional resources exist. Every call closes part of the remaining gap,
// so a new MenuStage set halfway through a blend is simply followed from the current values.
void blend_stage(engine::Res<engine::Time> time, std::optional<engine::Res<MenuStage>> stage,
                 std::optional<engine::Res<MenuAssets>> menu_assets,
                 engine::ResMut<engine::Assets<engine::StandardMaterial>> materials,
                 engine::Query<engine::Mut<engine::Camera>, engine::Mut<MenuCamera>, engine::Mut<engine::AmbientLight>,
                               engine::Mut<engine::DistanceFog>>
                     cameras,
                 engine::Query<engine::Mut<engine::DirectionalLight>> suns,
                 engine::Query<engine::Mut<engine::PointLight>> lamps);

// Reads the window's size on each run, so a resize is reframed straight away; without a primary
// window the camera stays where it is.
void sway_camera(engine::Res<engine::Time> time,
                 engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>> windows,
                 engine::Query<const MenuCamera&, const engine::Camera&, engine::Mut<engine::Transform>> cameras);

}  // namespace velmorin::menu_scene
