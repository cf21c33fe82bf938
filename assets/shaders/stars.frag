#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"
#include "lib/stars.glsl"

void main() { out_color = stars_color(mesh_uv(), global_time()); }
