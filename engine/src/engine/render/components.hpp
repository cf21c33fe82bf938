#pragma once
// What game code puts on entities for the renderer.
#include "engine/asset/assets.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

#include <glm/mat4x4.hpp>

#include <vector>

namespace engine {

struct Mesh3d {
    Handle<Mesh> handle;
    friend bool operator==(const Mesh3d&, const Mesh3d&) = default;
};

// The material a mesh entity is drawn with: the standard one or a registered custom type.
template <class M = StandardMaterial>
struct MeshMaterial3d {
    Handle<M> handle;
    friend bool operator==(const MeshMaterial3d&, const MeshMaterial3d&) = default;
};

// The mesh casts no shadow / is not darkened by shadows.
struct NotShadowCaster {};
struct NotShadowReceiver {};

// On a mesh entity drawn skinned: its joint entities, in the skin's order, and their inverse bind matrices.
// The mesh's joint indices refer to this list.
struct MeshSkin {
    std::vector<Entity> joints;
    std::vector<glm::mat4> inverse_bind_matrices;
};

// The layers a mesh is on, or a camera sees: a camera draws only the meshes that share one with it. Without
// it, an entity is on (or sees) the first layer alone.
struct RenderLayers {
    std::uint32_t mask = default_render_layers;
    friend bool operator==(const RenderLayers&, const RenderLayers&) = default;
};

// Marks a 3D camera (the battle camera, the menu scene's camera).
struct Camera3d {};

}  // namespace engine
