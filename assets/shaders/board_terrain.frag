#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/value_noise.glsl"
#include "lib/board_terrain.glsl"

void main() { out_color = board_terrain_color(vec2(world_position().x, world_position().z), global_time()); }
