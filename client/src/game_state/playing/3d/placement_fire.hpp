#pragma once
// The fire halo under the cells where a hero may be placed.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/components.hpp"
#include "engine/render/custom_material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/visibility.hpp"
#include "game_state/playing/3d/board.hpp"

#include <glm/vec4.hpp>

#include <optional>

namespace velmorin::game_state::playing::three_d {

struct PlacementFireMaterial {
    // x: intensity of the halo's colour and opacity; y, z, w unused.
    glm::vec4 params{0.0f};
    static engine::MaterialTypeDesc descriptor() {
        return {.name = "PlacementFireMaterial", .blend = engine::MaterialBlend::Premultiplied, .depth_write = false};
    }
    static constexpr const char* fragment_shader = "shaders/placement_fire.spv";
};

struct PlacementFire {};

inline constexpr float placement_fire_idle = 0.8f;
inline constexpr float placement_fire_hovered = 1.4f;
// The quad spreads the glow 0.3 past each edge of its cell.
inline constexpr float placement_fire_scale = 1.6f;

// Made on the first run and kept for the program's life: every quad of every match shares them.
struct PlacementFireAssets {
    engine::Handle<engine::Mesh> mesh;
    engine::Handle<PlacementFireMaterial> idle;
    engine::Handle<PlacementFireMaterial> hovered;
};

// Shown only for the placement states (4, and 5 under the pointer, brighter).
struct PlacementFireLook {
    engine::Visibility visibility;
    bool hovered;
};
PlacementFireLook placement_fire_look(std::uint8_t cell_color_state);

// The fire on placement cells, after their colour.
void register_placement_fire(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
