/*
 * Builds a world-space ray from a cursor position and finds where such a ray meets a box, a
 * triangle mesh or a skinned mesh. The box and mesh tests carry the ray into local space with the
 * inverse of the placement matrix, then report the hit in world space. The skinned test poses its
 * vertices in world space first and hands them to the plain mesh test with an identity placement.
 * Misses and unusable input both come back as nothing.
 */
#include "engine/picking/ray.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace engine {

std::optional<Ray3d> ray_from_camera(const glm::mat4& view, const glm::mat4& projection, glm::vec2 viewport_size,
                                     glm::vec2 cursor) {
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones, before the divisions below.
    if (!(viewport_size.x > 0.0f) || !(viewport_size.y > 0.0f)) return std::nullopt;
    if (cursor.x < 0.0f || cursor.y < 0.0f || cursor.x > viewport_size.x || cursor.y > viewport_size.y) return std::nullopt;
    const glm::mat4 clip = projection * view;
    if (std::abs(glm::determinant(clip)) < 1e-30f) return std::nullopt;
    const glm::mat4 inverse = glm::inverse(clip);
    // Pixels to the -1..1 clip range, with y flipped: in an 800x600 viewport the cursor (200, 150)
    // becomes (-0.5, 0.5).
    const glm::vec2 ndc{cursor.x / viewport_size.x * 2.0f - 1.0f, 1.0f - cursor.y / viewport_size.y * 2.0f};
    auto unproject = [&](float depth) -> std::optional<glm::vec3> {
        const glm::vec4 p = inverse * glm::vec4(ndc, depth, 1.0f);
        if (std::abs(p.w) < 1e-12f) return std::nullopt;
        return glm::vec3(p) / p.w;
    };
    // Depth 0 and 1 are the two planes whichever way round they are; an
    // infinite far plane leaves one of them at w = 0, so a middle depth stands in.
    std::optional<glm::vec3> a = unproject(0.0f), b = unproject(1.0f);
    if (!a) a = unproject(0.5f);
    if (!b) b = unproject(0.5f);
    // If both ends fell back to the middle depth they are the same point, which gives no
    // direction.
    if (!a || !b || *a == *b) return std::nullopt;
    const glm::mat4 camera = glm::inverse(view);
    const glm::vec3 eye = glm::vec3(camera[3]);
    const glm::vec3 forward = -glm::normalize(glm::vec3(camera[2]));
    // With reversed depth, depth 1 is the near plane. Ordering the points along the camera's view
    // direction, its local -z, makes the ray start at the nearer one and run away from the camera.
    if (glm::dot(*a - eye, forward) > glm::dot(*b - eye, forward)) std::swap(a, b);
    Ray3d ray{*a, glm::normalize(*b - *a)};
    if (!std::isfinite(ray.direction.x) || !std::isfinite(ray.origin.x)) return std::nullopt;
    return ray;
}

Aabb aabb_of(std::span<const glm::vec3> points) {
    const float inf = std::numeric_limits<float>::infinity();
    // Starting inverted lets the first point set both corners, whatever its sign.
    Aabb box{glm::vec3(inf), glm::vec3(-inf)};
    for (const glm::vec3& p : points) {
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    return box;
}

// Intersects the stretches of the ray that lie between each pair of box planes. From x = -5 along
// +x, a box spanning -1..1 gives near 4 and far 6. Because near starts at 0, a box wholly behind
// the origin ends with far below near. The result counts in lengths of the direction, which need
// not be a unit vector.
std::optional<float> ray_aabb(const Ray3d& ray, const Aabb& box) {
    float near = 0.0f;
    float far = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis], d = ray.direction[axis];
        // A ray parallel to this pair of planes stays between them or outside them for its whole
        // length, so no division is needed.
        if (std::abs(d) < 1e-12f) {
            if (o < box.min[axis] || o > box.max[axis]) return std::nullopt;
            continue;
        }
        float t0 = (box.min[axis] - o) / d, t1 = (box.max[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far) return std::nullopt;
    }
    return near;
}

namespace {

// Möller-Trumbore; both faces.
std::optional<float> ray_triangle(const Ray3d& ray, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Solves origin + t * direction = a + u * e1 + v * e2; the point is inside the triangle when u
    // and v are not negative and their sum is at most 1.
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(ray.direction, e2);
    const float det = glm::dot(e1, p);
    // Near zero the ray runs along the triangle's plane or the triangle has no area. Only the size
    // is tested, since the sign merely tells which face is seen.
    if (std::abs(det) < 1e-12f) return std::nullopt;
    const float inv = 1.0f / det;
    const glm::vec3 s = ray.origin - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float t = glm::dot(e2, q) * inv;
    if (!(t >= 0.0f)) return std::nullopt;
    return t;
}

}  // namespace

std::optional<RayHit> ray_mesh(const Ray3d& world_ray, std::span<const glm::vec3> positions,
                               std::span<const std::uint32_t> indices, const glm::mat4& world, const Aabb& bounds) {
    if (std::abs(glm::determinant(world)) < 1e-30f) return std::nullopt;  // flattened to nothing: no area to hit
    // Into the mesh's space, keeping the direction unnormalised so that
    // distances along it stay world distances.
    const glm::mat4 to_local = glm::inverse(world);
    // A w of 1 applies the translation to the origin, a w of 0 keeps it off the direction. Under a
    // world scale of 2 the local direction has length 0.5, so a plane 3 local units ahead is met
    // at t = 6, the world distance.
    Ray3d local{glm::vec3(to_local * glm::vec4(world_ray.origin, 1.0f)),
                glm::vec3(to_local * glm::vec4(world_ray.direction, 0.0f))};
    if (!ray_aabb(local, bounds)) return std::nullopt;

    // Without indices the vertices are taken three at a time. An incomplete last triple is
    // ignored: 7 entries make two triangles.
    const std::size_t count = indices.empty() ? positions.size() : indices.size();
    std::optional<RayHit> best;
    for (std::size_t i = 0; i + 2 < count; i += 3) {
        const std::uint32_t ia = indices.empty() ? std::uint32_t(i) : indices[i];
        const std::uint32_t ib = indices.empty() ? std::uint32_t(i + 1) : indices[i + 1];
        const std::uint32_t ic = indices.empty() ? std::uint32_t(i + 2) : indices[i + 2];
        // A triangle with an index past the vertices is skipped, but it still counts in the
        // numbering of `triangle`.
        if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size()) continue;
        const std::optional<float> t = ray_triangle(local, positions[ia], positions[ib], positions[ic]);
        if (!t || (best && *t >= best->distance)) continue;
        RayHit hit;
        hit.distance = *t;
        hit.triangle = std::uint32_t(i / 3);
        // Taking the normal from the placed corners keeps it right under non-uniform scale.
        const glm::vec3 wa = glm::vec3(world * glm::vec4(positions[ia], 1.0f));
        const glm::vec3 wb = glm::vec3(world * glm::vec4(positions[ib], 1.0f));
        const glm::vec3 wc = glm::vec3(world * glm::vec4(positions[ic], 1.0f));
        hit.normal = glm::normalize(glm::cross(wb - wa, wc - wa));
        if (glm::dot(hit.normal, world_ray.direction) > 0.0f) hit.normal = -hit.normal;
        best = hit;
    }
    if (best) best->position = world_ray.at(best->distance);
    return best;
}

std::optional<RayHit> ray_box(const Ray3d& world_ray, const glm::mat4& world, const Aabb& box) {
    if (std::abs(glm::determinant(world)) < 1e-30f) return std::nullopt;
    const glm::mat4 to_local = glm::inverse(world);
    Ray3d local{glm::vec3(to_local * glm::vec4(world_ray.origin, 1.0f)),
                glm::vec3(to_local * glm::vec4(world_ray.direction, 0.0f))};
    // When the ray starts inside, t is 0 and the face chosen below is the one nearest to the
    // origin.
    const std::optional<float> t = ray_aabb(local, box);
    if (!t) return std::nullopt;
    // The face the ray enters by: the one the local hit point lies closest to.
    const glm::vec3 p = local.at(*t);
    glm::vec3 normal{0.0f};
    float closest = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        const float to_min = std::abs(p[axis] - box.min[axis]), to_max = std::abs(p[axis] - box.max[axis]);
        if (to_min < closest) closest = to_min, normal = glm::vec3(0.0f), normal[axis] = -1.0f;
        if (to_max < closest) closest = to_max, normal = glm::vec3(0.0f), normal[axis] = 1.0f;
    }
    RayHit hit;
    hit.distance = *t;
    hit.position = world_ray.at(*t);
    // Normals transform by the inverse transpose of the placement; `to_local` is already the
    // inverse.
    hit.normal = glm::normalize(glm::vec3(glm::transpose(to_local) * glm::vec4(normal, 0.0f)));
    if (glm::dot(hit.normal, world_ray.direction) > 0.0f) hit.normal = -hit.normal;
    return hit;
}

std::optional<RayHit> ray_skinned_mesh(const Ray3d& world_ray, const SkinnedVertices& mesh,
                                       std::span<const glm::mat4> joints) {
    if (joints.empty() || mesh.joint_indices.size() != mesh.positions.size() ||
        mesh.joint_weights.size() != mesh.positions.size())
        return std::nullopt;
    // Every posed vertex is a blend of its joints' images of it, so it lies in
    // the box around the mesh's box placed by each joint.
    const float inf = std::numeric_limits<float>::infinity();
    // The bound relies on each vertex's weights being non-negative and summing to 1.
    Aabb reach{glm::vec3(inf), glm::vec3(-inf)};
    for (const glm::mat4& joint : joints)
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 of `corner` pick max or min for x, y and z: corner 5 is max x, min
            // y, max z.
            const glm::vec3 local{corner & 1 ? mesh.bounds.max.x : mesh.bounds.min.x,
                                  corner & 2 ? mesh.bounds.max.y : mesh.bounds.min.y,
                                  corner & 4 ? mesh.bounds.max.z : mesh.bounds.min.z};
            const glm::vec3 placed = glm::vec3(joint * glm::vec4(local, 1.0f));
            reach.min = glm::min(reach.min, placed);
            reach.max = glm::max(reach.max, placed);
        }
    if (!ray_aabb(world_ray, reach)) return std::nullopt;

    const std::size_t last = joints.size() - 1;
    // Keeps its capacity between calls, so repeated tests on a thread rarely allocate; the loop
    // overwrites every element, so nothing from an earlier mesh remains.
    thread_local std::vector<glm::vec3> posed;
    posed.resize(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        const glm::vec4 p(mesh.positions[v], 1.0f);
        const glm::uvec4 index = mesh.joint_indices[v];
        const glm::vec4 weight = mesh.joint_weights[v];
        glm::vec3 sum{0.0f};
        for (int k = 0; k < 4; ++k)
            if (weight[k] != 0.0f) sum += weight[k] * glm::vec3(joints[std::min<std::size_t>(index[k], last)] * p);
        posed[v] = sum;
    }
    // The joints are world matrices, so the posed vertices need no further placement.
    return ray_mesh(world_ray, posed, mesh.indices, glm::mat4(1.0f), reach);
}

}  // namespace engine
