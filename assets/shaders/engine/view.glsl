// Shared by the standard vertex and fragment stages; the layouts must match
// the structs in engine/src/render/gpu_types.hpp.
struct DirectionalLightData {
    vec4 direction;  // xyz: direction the light travels (world)
    vec4 color;      // rgb: linear colour x illuminance x exposure
};

struct PointLightData {
    vec4 position_range;  // xyz position, w range
    vec4 color;           // rgb: linear colour x intensity in candela x exposure
};

#include "shadow_types.glsl"

layout(set = 0, binding = 0, std140) uniform ViewUniforms {
    mat4 view_proj;
    vec4 camera_position;   // w: exposure
    vec4 ambient;           // rgb: colour x brightness x exposure
    vec4 fog_color;         // linear rgba
    vec4 fog_light_color;   // rgb linear x alpha, w: exponent
    vec4 fog_params;        // x start, y end, z 1 when fog is on, w global time in seconds
    uvec4 counts;           // x directional lights, y point lights
    DirectionalLightData directional_lights[4];
    PointLightData point_lights[8];
    ShadowUniforms shadow;
} view;

struct InstanceData {
    mat4 model;
    mat4 normal;  // inverse transpose of the model's upper 3 x 3
    uvec4 skin;   // x: first joint matrix, y: joint count (0: not skinned), z: INSTANCE_* bits
};

const uint INSTANCE_NO_SHADOW_RECEIVER = 1u;

layout(set = 0, binding = 1, std430) readonly buffer Instances {
    InstanceData instances[];
};

// Joint matrices of every skinned draw: mesh space to mesh space.
layout(set = 0, binding = 2, std430) readonly buffer Joints {
    mat4 joint_matrices[];
};

layout(push_constant, std430) uniform MaterialConstants {
    vec4 base_color;  // linear
    vec4 emissive;    // linear
    vec4 params;      // x perceptual roughness, y metallic, z reflectance
    uvec4 flags;      // x: MATERIAL_* bits
} material;

const uint MATERIAL_UNLIT = 1u;
const uint MATERIAL_FOG = 2u;
const uint MATERIAL_NORMAL_MAP = 4u;
const uint MATERIAL_DOUBLE_SIDED = 8u;
const uint MATERIAL_BLEND = 16u;
const uint MATERIAL_ADD = 32u;
