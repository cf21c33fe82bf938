#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/line_material.glsl"
layout(set = 1, binding = 0) uniform LineMaterial { vec4 color; } custom;

void main() { out_color = line_material_color(custom.color); }
