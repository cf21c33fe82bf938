#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/fog_material.glsl"
layout(set = 1, binding = 0) uniform FogMaterial { vec4 params; } custom;

void main() {
    out_color = fog_material_color(world_position(), world_normal(), camera_world_position(), custom.params,
                                   global_time());
}
