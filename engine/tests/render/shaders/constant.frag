#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"

// A material with no field: an empty set 1.
void main() { out_color = vec4(0.0, 1.0, 0.0, 1.0); }
