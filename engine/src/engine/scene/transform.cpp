/*
 * Builds rotations and matrices for placements and carries them down the entity hierarchy. Each
 * PostUpdate, the walk starts at entities that have a Transform and no Parent, multiplies matrices
 * on the way down and stores the product as GlobalTransform. Working with matrices there keeps the
 * shear that a Transform cannot hold. The rotation helpers return a usable quaternion for
 * degenerate directions instead of dividing by zero.
 */
#include "engine/scene/transform.hpp"

#include "engine/app/app.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <cmath>

namespace engine {

namespace {

// Builds an orthonormal basis whose +Z column points away from `direction`, so -Z faces it.
// Direction (0,0,-1) with up (0,1,0) gives back (0,0,1), right (1,0,0) and so the identity. A
// near-zero direction also gives the identity.
glm::quat look_rotation(glm::vec3 direction, glm::vec3 up) {
    if (glm::dot(direction, direction) < 1e-12f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 back = -glm::normalize(direction);
    glm::vec3 right = glm::cross(up, back);
    // `up` is parallel to the direction, so any perpendicular axis will do. Looking along (0,1,0),
    // back.x is 0 and the X axis is crossed with back, giving right (0,0,-1).
    if (glm::dot(right, right) < 1e-12f)
        right = glm::cross(std::abs(back.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1), back);
    right = glm::normalize(right);
    const glm::vec3 true_up = glm::cross(back, right);
    return glm::quat_cast(glm::mat3(right, true_up, back));
}

}  // namespace

Transform Transform::looking_at(glm::vec3 target, glm::vec3 up) const { return looking_to(target - translation, up); }

Transform Transform::looking_to(glm::vec3 direction, glm::vec3 up) const {
    Transform out = *this;
    out.rotation = look_rotation(direction, up);
    return out;
}

glm::mat4 Transform::compute_matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns gives translation * rotation * scale, so a point is scaled first.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

Transform Transform::mul_transform(const Transform& child) const {
    Transform out;
    // The argument is in this transform's space: translation (10,0,0) and scale 2 put a child at
    // (1,0,0) at (12,0,0).
    out.translation = translation + rotation * (scale * child.translation);
    out.rotation = rotation * child.rotation;
    out.scale = scale * child.scale;
    return out;
}

glm::vec3 GlobalTransform::forward() const {
    const glm::vec3 z(matrix[2]);
    return glm::dot(z, z) > 0 ? -glm::normalize(z) : glm::vec3(0, 0, -1);
}

Transform GlobalTransform::compute_transform() const {
    glm::vec3 scale, translation, skew;
    glm::vec4 perspective;
    glm::quat rotation;
    Transform out;
    if (glm::decompose(matrix, scale, rotation, translation, skew, perspective)) {
        out.translation = translation;
        out.rotation = rotation;
        out.scale = scale;
    } else {
        // Decomposition fails for a matrix that cannot be inverted, such as one with a zero scale;
        // the position is kept and the rotation stays identity.
        out.translation = glm::vec3(matrix[3]);
        out.scale = glm::vec3(0);
    }
    return out;
}

glm::quat rotation_arc(glm::vec3 from, glm::vec3 to) {
    from = glm::normalize(from);
    to = glm::normalize(to);
    const float d = glm::dot(from, to);
    if (d > 1.0f - 1e-6f) return glm::quat(1, 0, 0, 0);
    if (d < -1.0f + 1e-6f) {
        // Opposite: half a turn about any axis across `from`.
        glm::vec3 axis = glm::cross(glm::vec3(1, 0, 0), from);
        // `from` lies along X, so the first cross product vanishes; Y is then safely across it.
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0, 1, 0), from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    const glm::vec3 c = glm::cross(from, to);
    // (1 + cos, cross) points along the half-angle quaternion, so normalising is enough. From X to
    // Y: d = 0, c = (0,0,1), a quarter turn about Z.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

glm::quat slerp_shortest(glm::quat a, glm::quat b, float t) {
    float d = glm::dot(a, b);
    // q and -q are the same rotation; flipping one sign takes the shorter way round.
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    // Near d = 1 the sine below approaches zero and the division would lose precision.
    if (d > 0.9995f) return glm::normalize(a * (1.0f - t) + b * t);
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    return (a * (std::sin((1.0f - t) * theta) / s)) + (b * (std::sin(t * theta) / s));
}

namespace {

void propagate(World& world, Entity entity, const glm::mat4& parent, int depth) {
    const Transform* local = world.get<Transform>(entity);
    // An entity without a Transform passes its parent's matrix on unchanged and gets no
    // GlobalTransform of its own.
    const glm::mat4 matrix = local ? parent * local->compute_matrix() : parent;
    if (local) {
        if (!world.has<GlobalTransform>(entity)) world.insert(entity, GlobalTransform{matrix});
        else world.get_mut<GlobalTransform>(entity).set_if_neq(GlobalTransform{matrix});
    }
    // A hierarchy this deep can only be a cycle.
    if (depth > 4096) return;
    if (const Children* children = world.get<Children>(entity)) {
        const std::vector<Entity> list = children->entities;  // inserts may move storage
        for (Entity child : list)
            if (world.is_alive(child)) propagate(world, child, matrix, depth + 1);
    }
}

}  // namespace

void propagate_transforms(World& world) {
    const std::vector<Entity> entities = world.storage<Transform>().entities();
    for (Entity entity : entities)
        if (!world.has<Parent>(entity)) propagate(world, entity, glm::mat4(1.0f), 0);
}

void TransformPlugin::build(App& app) const {
    app.add_systems(PostUpdate, system<propagate_transforms>().in_set(TransformSet::Propagate));
}

}  // namespace engine
