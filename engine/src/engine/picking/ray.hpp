#pragma once
// Pointer rays and what they hit: pure geometry, no entities.
#include <cstdint>
#include <optional>
#include <span>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

struct Ray3d {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
    glm::vec3 at(float distance) const { return origin + direction * distance; }
};

// The ray under `cursor` (pixels from the viewport's top-left corner, y down)
// for a camera with these view and projection matrices (clip y up, any depth
// convention). It starts on the near plane, so orthographic rays are parallel.
// Nothing when the cursor lies outside the viewport or the matrices are singular.
std::optional<Ray3d> ray_from_camera(const glm::mat4& view, const glm::mat4& projection, glm::vec2 viewport_size,
                                     glm::vec2 cursor);

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// Bounds of the points; an empty span gives an inverted box that nothing hits.
Aabb aabb_of(std::span<const glm::vec3> points);

// Distance along the ray to where it enters the box (0 when it starts inside).
std::optional<float> ray_aabb(const Ray3d& ray, const Aabb& box);

struct RayHit {
    float distance = 0.0f;      // world units along the ray
    glm::vec3 position{0.0f};   // world
    glm::vec3 normal{0.0f};     // world, the triangle's face normal turned towards the ray
    std::uint32_t triangle = 0;
};

// Nearest triangle of a mesh (triangle list; no indices: vertices in order)
// placed by `world`, both faces counted. `bounds` is the mesh's local box, a
// cheap test before the triangles.
std::optional<RayHit> ray_mesh(const Ray3d& world_ray, std::span<const glm::vec3> positions,
                               std::span<const std::uint32_t> indices, const glm::mat4& world, const Aabb& bounds);

// Where the ray enters a box placed by `world` (a mesh known only by its
// bounds); the normal is the face's, turned towards the ray.
std::optional<RayHit> ray_box(const Ray3d& world_ray, const glm::mat4& world, const Aabb& box);

// A skinned mesh posed as the renderer draws it: each vertex blends up to four
// of `joints` (world matrices: joint x inverse bind) by its weights; an index
// past the joints reads the last one. `bounds` is the mesh's own box: a ray
// that misses it under every joint misses the mesh, and no vertex is posed.
struct SkinnedVertices {
    std::span<const glm::vec3> positions;
    std::span<const std::uint32_t> indices;
    std::span<const glm::uvec4> joint_indices;
    std::span<const glm::vec4> joint_weights;
    Aabb bounds;
};
std::optional<RayHit> ray_skinned_mesh(const Ray3d& world_ray, const SkinnedVertices& mesh,
                                       std::span<const glm::mat4> joints);

}  // namespace engine
