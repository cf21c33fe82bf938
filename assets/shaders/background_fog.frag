#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/value_noise.glsl"
#include "lib/background_fog.glsl"
layout(set = 1, binding = 0) uniform BackgroundFogMaterial { vec4 params; } custom;

void main() { out_color = background_fog_color(mesh_uv(), custom.params, global_time()); }
