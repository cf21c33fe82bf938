#pragma once
// CPU mirror of `ShadowUniforms` in assets/shaders/engine/shadow_types.glsl (part of the view uniforms).
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace engine::gpu {

inline constexpr std::uint32_t shadow_cascades = 4;

struct ShadowUniforms {
    glm::mat4 cascade_view_proj[shadow_cascades];  // world to the cascade's light clip space (depth 1 nearest the light)
    glm::vec4 cascade_far{0.0f};                   // far bound of each cascade along the view
    glm::vec4 cascade_texel{0.0f};                 // world size of one texel in each cascade
    glm::vec4 view_forward{0.0f, 0.0f, -1.0f, 0.0f};  // xyz: camera forward
    glm::vec4 params{0.0f};  // x: shadowed light index + 1 (0: none), y: cascade count, z: overlap, w: 1 soft filter, 0 one tap
    glm::vec4 bias{0.0f};    // x: depth bias, y: normal bias, z: map size in texels, w: bits of the cascades left empty (lit)
};
static_assert(sizeof(ShadowUniforms) == 4 * 64 + 5 * 16);

}  // namespace engine::gpu
