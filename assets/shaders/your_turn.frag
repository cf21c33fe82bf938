#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui_material.glsl"
#include "lib/your_turn.glsl"

layout(set = 1, binding = 0) uniform YourTurnMaterial { vec4 params; } custom;

void main() { out_color = your_turn_color(node_uv(), node_size(), custom.params); }
