#pragma once
// The data of the 3D stage behind the menus: what its entities carry and the
// resources its systems share.

#include "engine/animation/clip.hpp"
#include "engine/asset/assets.hpp"
#include "engine/render/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace velmorin::menu_scene {

// Heroes, their rings and their floaters: what a change of cast replaces.
struct CastMember {};

struct MenuHero {
    engine::Handle<engine::AnimationClip> spawn_clip;
    engine::Handle<engine::AnimationClip> idle_clip;
    engine::Handle<engine::AnimationClip> walk_clip;
};

// Seconds before a new hero starts, so that it arrives as the old cast leaves.
struct SpawnDelay {
    float remaining = 0.0f;
};

// 1 is full size; negative values wait out the hero's delay.
struct GrowIn {
    float progress = 0.0f;
};

struct Floater {
    glm::vec3 base_position{0.0f};
    float angle = 0.0f;
};

struct Leaving {
    float elapsed = 0.0f;
    float direction = 1.0f;  // -1 walks off to the left, +1 to the right
};

struct MenuCamera {
    glm::vec3 position{0.0f};  // before sway and backing off
    glm::vec3 look_target{0.0f, 1.2f, 0.0f};
    float half_width = 0.0f;   // what the camera must keep in view on each side
};

enum class HeroState : std::uint8_t { Waiting = 0, Spawning = 1, Idle = 2, WalkingOff = 3 };

// On the entity holding the animation player inside a hero's model.
struct MenuHeroPlayer {
    std::uint32_t spawn_node = 0;
    std::uint32_t idle_node = 0;
    std::uint32_t walk_node = 0;
    std::uint8_t hero_state = 0;
};

struct CastSlot {
    float x = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;  // radians
    bool operator==(const CastSlot&) const = default;
};

struct MenuStage {
    std::array<CastSlot, 4> cast_slots{};
    engine::Color background_color;
    engine::Color light_color;
    engine::Color accent_color;
    engine::Color floor_color;
    glm::vec3 camera_position{0.0f};
    bool operator==(const MenuStage&) const = default;
};

struct MenuAssets {
    engine::Handle<engine::StandardMaterial> floor_material;
    engine::Handle<engine::StandardMaterial> glow_material;
    engine::Handle<engine::Mesh> ring_mesh;
    engine::Handle<engine::Mesh> orb_mesh;
};

}  // namespace velmorin::menu_scene
