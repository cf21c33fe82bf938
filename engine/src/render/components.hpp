#pragma once
// What game code puts on entities for the renderer.
#include "asset/assets.hpp"
#include "render/material.hpp"
#include "render/mesh.hpp"

namespace engine {

struct Mesh3d {
    Handle<Mesh> handle;
    friend bool operator==(const Mesh3d&, const Mesh3d&) = default;
};

struct MeshMaterial3d {
    Handle<StandardMaterial> handle;
    friend bool operator==(const MeshMaterial3d&, const MeshMaterial3d&) = default;
};

// Marks a 3D camera (the battle camera, the menu scene's camera).
struct Camera3d {};

}  // namespace engine
