#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui_material.glsl"
#include "lib/game_over.glsl"

layout(set = 1, binding = 0) uniform GameOverMaterial { vec4 params; } custom;

void main() { out_color = game_over_color(node_uv(), node_size(), custom.params); }
