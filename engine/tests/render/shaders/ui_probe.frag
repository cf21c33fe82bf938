#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui_material.glsl"

layout(set = 1, binding = 0) uniform UiProbeMaterial { vec4 params; } probe;

// Red follows u, green v, blue the node's logical width / 100; alpha from the uniform.
void main() { out_color = vec4(node_uv(), node_size().x / 100.0, probe.params.w); }
