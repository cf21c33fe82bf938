// Mirrors engine/src/render/shadow_types.hpp.
struct ShadowUniforms {
    mat4 cascade_view_proj[4];
    vec4 cascade_far;
    vec4 cascade_texel;
    vec4 view_forward;
    vec4 params;  // x: shadowed light index + 1 (0: none), y: cascade count, z: overlap, w: filter
    vec4 bias;    // x: depth bias, y: normal bias, z: map size
};
