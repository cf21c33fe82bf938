#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"

// Rings running out from the centre of the quad, blended additively with premultiplied alpha.
layout(set = 1, binding = 0) uniform RippleMaterial { vec4 params; } ripple;  // rgb colour, a intensity

void main() {
    vec2 p = mesh_uv() * 2.0 - 1.0;
    float r = length(p);
    float rings = 0.5 + 0.5 * sin(r * 18.0 - global_time() * 3.0);
    float fade = 1.0 - smoothstep(0.6, 1.0, r);
    float strength = rings * rings * fade * ripple.params.a;
    out_color = vec4(ripple.params.rgb * strength, clamp(strength, 0.0, 1.0));
}
