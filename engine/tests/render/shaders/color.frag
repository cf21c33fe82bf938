#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"

layout(set = 1, binding = 0) uniform ColorMaterial { vec4 color; } custom;

void main() { out_color = custom.color; }
