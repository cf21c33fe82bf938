/*
 * Turns a camera's projection and a target size into clip-space matrices and screen positions, and
 * builds camera world matrices from an eye and a target. The visible area worked out for an
 * orthographic camera feeds its projection matrix, and the point projection multiplies that same
 * matrix by the inverse of the camera's world matrix, so all three agree for one size. Nothing is
 * kept between calls.
 */
#include "engine/render/camera.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

glm::vec2 orthographic_area(const OrthographicProjection& p, glm::vec2 size) {
    // A side below one pixel counts as one, so an empty target cannot divide by zero in the
    // aspect.
    const float w = std::max(size.x, 1.0f), h = std::max(size.y, 1.0f);
    const float aspect = w / h;
    glm::vec2 area;
    switch (p.scaling_mode.kind) {
        case ScalingMode::Kind::WindowSize: area = glm::vec2(w, h) / std::max(p.scaling_mode.a, 1e-6f); break;
        case ScalingMode::Kind::Fixed: area = {p.scaling_mode.a, p.scaling_mode.b}; break;
        case ScalingMode::Kind::AutoMin:
            // With a = 16 and b = 9, a 2000 x 1000 target (aspect 2) keeps height 9 and widens to
            // 18; a square one keeps width 16 and grows to 16 high.
            if (aspect >= p.scaling_mode.a / p.scaling_mode.b) area = {p.scaling_mode.b * aspect, p.scaling_mode.b};
            else area = {p.scaling_mode.a, p.scaling_mode.a / aspect};
            break;
        case ScalingMode::Kind::AutoMax:
            // The branches of AutoMin swapped: 16 x 9 on a 2000 x 1000 target gives 16 x 8.
            if (aspect >= p.scaling_mode.a / p.scaling_mode.b) area = {p.scaling_mode.a, p.scaling_mode.a / aspect};
            else area = {p.scaling_mode.b * aspect, p.scaling_mode.b};
            break;
        case ScalingMode::Kind::FixedVertical: area = {p.scaling_mode.a * aspect, p.scaling_mode.a}; break;
        case ScalingMode::Kind::FixedHorizontal: area = {p.scaling_mode.a, p.scaling_mode.a / aspect}; break;
    }
    return area * p.scale;
}

glm::mat4 projection_matrix(const Projection& projection, glm::vec2 size) {
    const float aspect = std::max(size.x, 1.0f) / std::max(size.y, 1.0f);
    if (const auto* p = std::get_if<PerspectiveProjection>(&projection)) {
        // Zero-to-one depth with near and far swapped gives reversed depth.
        return glm::perspectiveRH_ZO(p->fov, aspect, p->far, p->near);
    }
    const auto& o = std::get<OrthographicProjection>(projection);
    const glm::vec2 area = orthographic_area(o, size);
    // The origin says which part of the area lies on the negative side: for a width of 10, 0.5
    // spans -5 to 5 and 0 spans 0 to 10.
    const float left = -o.viewport_origin.x * area.x, right = (1.0f - o.viewport_origin.x) * area.x;
    const float bottom = -o.viewport_origin.y * area.y, top = (1.0f - o.viewport_origin.y) * area.y;
    return glm::orthoRH_ZO(left, right, bottom, top, o.far, o.near);
}

std::optional<glm::vec2> world_to_viewport(const glm::mat4& camera_world, const Projection& projection,
                                           glm::vec2 logical_size, glm::vec3 world_point) {
    const glm::vec4 clip = projection_matrix(projection, logical_size) * glm::inverse(camera_world) * glm::vec4(world_point, 1);
    // In perspective, w is the distance in front of the camera, so this must come before the
    // division: a point behind would otherwise land mirrored on the screen.
    if (clip.w <= 0.0f) return std::nullopt;
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Only depth is tested; a point off to the side still returns, with coordinates outside the
    // target.
    if (ndc.z < 0.0f || ndc.z > 1.0f) return std::nullopt;
    return glm::vec2((ndc.x + 1.0f) * 0.5f * logical_size.x, (1.0f - ndc.y) * 0.5f * logical_size.y);
}

glm::mat4 look_at_world(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
    glm::vec3 forward = target - eye;
    // With eye and target at the same place there is no direction to normalize, so the camera
    // looks down -Z.
    if (glm::dot(forward, forward) < 1e-12f) forward = {0, 0, -1};
    forward = glm::normalize(forward);
    glm::vec3 right = glm::cross(forward, up);
    if (glm::dot(right, right) < 1e-12f) {
        // Looking along `up`: any perpendicular will do.
        right = glm::cross(forward, std::abs(forward.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1));
    }
    right = glm::normalize(right);
    const glm::vec3 true_up = glm::cross(right, forward);
    glm::mat4 world(1.0f);
    world[0] = glm::vec4(right, 0);
    world[1] = glm::vec4(true_up, 0);
    // The camera looks along its own -Z, so the third column holds the backward direction.
    world[2] = glm::vec4(-forward, 0);
    world[3] = glm::vec4(eye, 1);
    return world;
}

}  // namespace engine
