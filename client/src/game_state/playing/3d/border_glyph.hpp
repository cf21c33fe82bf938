#pragma once
// The closing border: on every cell it takes, a red glyph that pops in and stays, an orange ring that
// spreads and fades, and on the ring being closed a falling column; they sweep once round the board.
#include "engine/app/app.hpp"
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "game_state/playing/3d/board.hpp"
#include "network/network.hpp"

#include <cstdint>

namespace velmorin::game_state::playing::three_d {

inline constexpr std::uint8_t border_fx_glyph = 0;
inline constexpr std::uint8_t border_fx_ring = 1;
inline constexpr std::uint8_t border_fx_column = 2;

// Shared by every closing-border effect: the meshes, and the material a glyph keeps once it has
// settled (it has one of its own only while it fades in).
struct BorderFxAssetsResource {
    engine::Handle<engine::Mesh> square;
    engine::Handle<engine::Mesh> annulus;
    engine::Handle<engine::Mesh> column;
    engine::Handle<engine::StandardMaterial> settled_glyph;
};

struct BorderFx {
    engine::Handle<engine::StandardMaterial> material;
    float delay = 0.0f;    // seconds after the spawn before it starts
    float elapsed = 0.0f;  // seconds since the spawn
    float target_alpha = 0.0f;
    std::uint8_t kind = border_fx_glyph;
};

// The cell's distance from the nearest board edge (0 for the outermost ring); cells are 0..15.
std::uint64_t border_ring_of(std::uint64_t i, std::uint64_t j);
// From 0 to 1.2 s with the angle round the board centre.
float border_delay_of(std::uint64_t i, std::uint64_t j);

// A flat ring, inner radius 0.35, outer 0.5, facing +z.
engine::Mesh border_annulus_mesh();

// What an effect shows `tau` seconds after its delay.
struct BorderFxPose {
    float scale = 1.0f;
    float z = 0.0f;  // the column's height above its tile; the others keep theirs
    float alpha = 0.0f;
    bool done = false;  // the glyph settles, the others go
};
BorderFxPose border_fx_pose(std::uint8_t kind, float tau, float target_alpha);

// The closing border and its effects.
void register_border_glyph(engine::App& app);

}  // namespace velmorin::game_state::playing::three_d
