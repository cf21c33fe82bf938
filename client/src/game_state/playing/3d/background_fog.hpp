#pragma once
// The fog bank around the board.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"

#include <glm/vec4.hpp>

namespace velmorin::game_state::playing::three_d {

struct BackgroundFogMaterial {
    // x, y: the board's half extents; z, w: the fog plane's width and depth (world units).
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "BackgroundFogMaterial", .blend = engine::MaterialBlend::Alpha, .depth_write = false};
    }
    static constexpr const char* fragment_shader = "shaders/background_fog.spv";
};

// The plane lies just under the board, centred half a cell beyond the board centre.
inline constexpr glm::vec3 fog_plane_position{8.0f, -1.01f, 8.0f};
inline constexpr float fog_board_half_extent = 8.0f;
inline constexpr float fog_plane_extent = 29.0f;

void setup_background_fog(engine::Commands commands, engine::ResMut<engine::Assets<engine::Mesh>> meshes,
                          engine::ResMut<engine::Assets<BackgroundFogMaterial>> fogs);

// The fog plane, set on entering the match.
void register_background_fog(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
