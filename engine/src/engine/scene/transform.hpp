#pragma once
// Local placement (Transform) and its world result (GlobalTransform), kept in
// step through the hierarchy after Update.
#include "engine/ecs/ecs.hpp"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class App;

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return from_translation({x, y, z}); }
    static Transform from_translation(glm::vec3 t) {
        Transform out;
        out.translation = t;
        return out;
    }
    static Transform from_rotation(glm::quat r) {
        Transform out;
        out.rotation = r;
        return out;
    }
    static Transform from_scale(glm::vec3 s) {
        Transform out;
        out.scale = s;
        return out;
    }

    // Turns -Z towards `target` with `up` kept up as far as it goes.
    Transform looking_at(glm::vec3 target, glm::vec3 up = {0, 1, 0}) const;
    // Turns -Z along `direction`.
    Transform looking_to(glm::vec3 direction, glm::vec3 up = {0, 1, 0}) const;
    Transform with_scale(glm::vec3 s) const {
        Transform out = *this;
        out.scale = s;
        return out;
    }

    glm::mat4 compute_matrix() const;
    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, -1); }
    glm::vec3 right() const { return rotation * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
    // This transform applied after `parent`'s.
    Transform mul_transform(const Transform& child) const;

    friend bool operator==(const Transform&, const Transform&) = default;
};

struct GlobalTransform {
    glm::mat4 matrix{1.0f};

    glm::vec3 translation() const { return glm::vec3(matrix[3]); }
    glm::vec3 forward() const;
    glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
    // Back to translation, rotation and scale (shear is lost).
    Transform compute_transform() const;

    friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;
};

// Rotation arcing from `from` onto `to` (both normalised by the call).
glm::quat rotation_arc(glm::vec3 from, glm::vec3 to);
// Shortest-path spherical interpolation; a normalised lerp when nearly equal.
glm::quat slerp_shortest(glm::quat a, glm::quat b, float t);

// Computes every GlobalTransform from the roots down; adds the component
// where an entity with a Transform lacks it.
void propagate_transforms(World& world);

enum class TransformSet : std::uint8_t { Propagate };

struct TransformPlugin {
    void build(App& app) const;
};

}  // namespace engine
