#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui.glsl"

layout(location = 0) out vec2 out_local;
layout(location = 1) flat out uint out_instance;

const vec2 corners[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));

void main() {
    UiInstance u = ui_instances[gl_InstanceIndex];
    vec2 local = mix(u.quad.xy, u.quad.zw, corners[gl_VertexIndex]);
    vec2 window = u.origin.xy + u.axes.xy * local.x + u.axes.zw * local.y;
    out_local = local;
    out_instance = gl_InstanceIndex;
    gl_Position = vec4(window / ui_push.extent.xy * 2.0 - 1.0, 0.0, 1.0);
}
