#version 460
#extension GL_GOOGLE_include_directive : require
#include "material.glsl"

// x picks what is shown, so one shader checks every input.
layout(set = 1, binding = 0) uniform ProbeMaterial { vec4 params; } probe;

void main() {
    int mode = int(probe.params.x);
    if (mode == 1) out_color = vec4(mesh_uv(), 0.0, 1.0);
    else if (mode == 2) out_color = vec4(normalize(world_normal()) * 0.5 + 0.5, 1.0);
    else if (mode == 3) out_color = vec4(world_position() * 0.25 + 0.5, 1.0);
    else if (mode == 4) out_color = vec4(global_time() / 10.0, distance(camera_world_position(), world_position()) / 10.0, 0.0, 1.0);
    else out_color = vec4(probe.params.yzw, 1.0);
}
