// Mirrors engine/src/render/shadow_types.hpp.
struct ShadowUniforms {
    mat4 cascade_view_proj[4];  // world to the cascade's light clip space (depth 1 nearest the light)
    vec4 cascade_far;           // far bound of each cascade along the view
    vec4 cascade_texel;         // world size of one texel in each cascade
    vec4 view_forward;          // xyz: camera forward
    vec4 params;  // x: shadowed light index + 1 (0: none), y: cascade count, z: overlap, w: 1 soft filter, 0 one tap
    vec4 bias;    // x: depth bias, y: normal bias, z: map size in texels, w: bits of the cascades left empty (lit)
};
