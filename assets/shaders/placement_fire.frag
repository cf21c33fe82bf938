#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/value_noise.glsl"
#include "lib/placement_fire.glsl"
layout(set = 1, binding = 0) uniform PlacementFireMaterial { vec4 params; } custom;

void main() {
    vec2 local = (mesh_uv() - 0.5f) * placement_fire_span;
    out_color = placement_fire_color(vec2(world_position().x, world_position().z), local, custom.params, global_time());
}
