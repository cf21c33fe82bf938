/*
 * Plain data structs that C++ code fills and shaders read, so member order and size are the
 * contract here. Everything but the vertex is built from 16-byte vectors and matrices or, for the
 * push constants, four 4-byte scalars, which leaves no hidden padding. The static_asserts stop the
 * build when a size drifts from the expected one, though two swapped members of equal size would
 * still pass.
 */
#pragma once
// CPU mirrors of the shader-side layouts in assets/shaders/engine/view.glsl.
#include "engine/render/vk/shadow_types.hpp"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace engine::gpu {

inline constexpr std::uint32_t max_directional_lights = 4;
inline constexpr std::uint32_t max_point_lights = 8;

struct DirectionalLightData {
    glm::vec4 direction;
    glm::vec4 color;
};

struct PointLightData {
    glm::vec4 position_range;
    glm::vec4 color;
};

struct ViewUniforms {
    glm::mat4 view_proj;
    glm::vec4 camera_position;
    glm::vec4 ambient;
    glm::vec4 fog_color;
    glm::vec4 fog_light_color;
    glm::vec4 fog_params;
    glm::uvec4 counts;
    DirectionalLightData directional_lights[max_directional_lights];
    PointLightData point_lights[max_point_lights];
    ShadowUniforms shadow;
};
// 64 bytes of matrix, 80 for five vec4, 16 for counts, 128 for four directional lights and 256 for
// eight point lights make 544.
static_assert(sizeof(ViewUniforms) == 544 + sizeof(ShadowUniforms));

struct InstanceData {
    glm::mat4 model;
    glm::mat4 normal;
    glm::uvec4 skin;  // x: first joint matrix, y: joint count (0: not skinned), z: instance_* bits
};

enum InstanceFlags : std::uint32_t {
    instance_no_shadow_receiver = 1,
};
static_assert(sizeof(InstanceData) == 144);

// One bit each, so they combine with or: fog with a normal map is 2 + 4 = 6.
enum MaterialFlags : std::uint32_t {
    material_unlit = 1,
    material_fog = 2,
    material_normal_map = 4,
    material_double_sided = 8,
    material_blend = 16,
    material_add = 32,
};

struct MaterialConstants {
    glm::vec4 base_color;
    glm::vec4 emissive;
    glm::vec4 params;
    glm::uvec4 flags;
};
static_assert(sizeof(MaterialConstants) == 64);

enum class TonemapKind : std::uint32_t { None = 0, Filmic = 1 };

// The composite's push constants: colour = scene x scene_weight + bloom x bloom_weight, then tonemapped.
struct CompositeConstants {
    float scene_weight = 1.0f;
    float bloom_weight = 0.0f;
    std::uint32_t tonemapping = 0;  // TonemapKind
    std::uint32_t reserved = 0;
};
static_assert(sizeof(CompositeConstants) == 16);

// Tightly packed scalars: the members start at bytes 0, 12, 24, 32, 48 and 64.
struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    float tangent[4];
    std::uint32_t joints[4];
    float weights[4];
};
static_assert(sizeof(Vertex) == 80);

}  // namespace engine::gpu
