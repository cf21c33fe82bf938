#pragma once
// Fog on cells: eight soft drifting puffs over each fogged cell, drawn by the
// fog material; like a glyph it carries its own effect list and goes when the
// list empties.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"
#include "game_state/playing/3d/ability_effect_glyph.hpp"
#include "game_state/playing/3d/board.hpp"
#include "game_state/playing/3d/components.hpp"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>

namespace velmorin::game_state::playing::three_d {

struct FogMaterial {
    // x: the puff's seed, which shifts its noise; y: its greatest opacity; z, w unused.
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "FogMaterial", .blend = engine::MaterialBlend::Alpha, .depth_write = false};
    }
    static constexpr const char* fragment_shader = "shaders/fog_material.spv";
};

struct FogPuff {
    float x = 0.0f;
    float y = 0.0f;
    float size = 1.0f;
};
// Around the cell's centre, in the tile's plane.
inline constexpr std::array<FogPuff, 8> fog_puffs{{{-0.38f, -0.38f, 1.0f},
                                                   {0.38f, -0.38f, 0.9f},
                                                   {0.38f, 0.38f, 1.0f},
                                                   {-0.38f, 0.38f, 0.9f},
                                                   {0.0f, -0.42f, 0.8f},
                                                   {0.42f, 0.0f, 0.8f},
                                                   {0.0f, 0.42f, 0.8f},
                                                   {-0.42f, 0.0f, 0.8f}}};
inline constexpr float fog_puff_opacity = 0.8f;

float fog_puff_seed(std::uint32_t puff, std::uint64_t i, std::uint64_t j);

// What the fog shader draws at one fragment, computed from the same source; straight alpha.
glm::vec4 fog_material_color(glm::vec3 position, glm::vec3 normal, glm::vec3 camera, glm::vec4 params, float t);

// The material type and its warm-up item, before anything is loaded.
void register_fog_material(engine::App& app);

// One sphere for every puff; a puff's material depends only on its cell and its place, so the
// fogs of one cell share theirs.
struct FogAssetsResource {
    engine::Handle<engine::Mesh> sphere;
    std::array<engine::Handle<FogMaterial>, max_board_side * max_board_side * fog_puffs.size()> materials;
};

// Fog laid by the answers whose state lands.
void handle_ability_effect_fog(engine::Commands commands, LandedAbilityActions landed, CellTiles tiles,
                               engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                               engine::ResMut<engine::Assets<FogMaterial>> materials,
                               engine::ResMut<FogAssetsResource> shared);

// Fog on cells.
void register_ability_effect_fog(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
