#pragma once
// The star background tiles.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "game_state/common/players.hpp"

#include <array>
#include <cstdint>

namespace velmorin::game_state::playing::three_d {

// Stars drawn from the tile's uv, so every tile shows the same pattern and one value serves them all.
struct StarsMaterial {
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "StarsMaterial", .blend = engine::MaterialBlend::Alpha, .depth_write = false};
    }
    static constexpr const char* fragment_shader = "shaders/stars.spv";
};

// A star tile: the index of its column, which sets where it starts along the root's x.
struct Skybox {
    std::uint8_t column = 0;
};

inline constexpr std::array<float, 4> skybox_start_x{0.0f, -24.0f, -48.0f, 24.0f};
inline constexpr float skybox_drift_speed = 0.05f;
// Past this the field jumps back, before its last column leaves the view.
inline constexpr float skybox_snap_x = 64.0f;
inline constexpr float skybox_tile_size = 24.0f;

// The battle camera's x and z for the local player's side.
inline float battle_corner(std::uint64_t order) { return order == 0 ? -0.5f : 15.5f; }

// The star field's root, opposite the camera through the board centre, facing the camera.
engine::Transform skybox_root_placement(std::uint64_t order);

// Where each of the eight tiles sits in the root's frame, and its column.
struct SkyboxTile {
    glm::vec3 translation;
    std::uint8_t column;
};
inline constexpr std::array<SkyboxTile, 8> skybox_tiles{{
    {{0, 0, 0}, 0}, {{24, 0, 0}, 3}, {{-24, 0, 0}, 1}, {{0, 24, 0}, 0},
    {{0, -24, 0}, 0}, {{-48, 0, 0}, 2}, {{-24, 24, 0}, 1}, {{-24, -24, 0}, 1},
}};

void setup_skybox(engine::Commands commands,
                  engine::Query<const common::PlayerComponent&, engine::Without<common::Enemy>> players,
                  engine::ResMut<engine::Assets<engine::Mesh>> meshes, engine::ResMut<engine::Assets<StarsMaterial>> stars);

void move_skybox(engine::Res<engine::Time> time, engine::Query<engine::Mut<engine::Transform>, const Skybox&> tiles);

// The star field: set on entering the match, turning every frame.
void register_background_skybox(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
