#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"

layout(set = 1, binding = 0) uniform GridLineMaterial { vec4 color; } grid;

void main() { out_color = grid.color; }
