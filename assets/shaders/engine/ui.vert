#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui.glsl"

layout(location = 0) out vec2 out_local;
layout(location = 1) flat out uint out_instance;
// What the fragment stage reads of the instance, flat: read once a vertex here, not once a pixel there
// (the software rasteriser gathers storage-buffer reads lane by lane).
layout(location = 2) flat out vec4 out_box;
layout(location = 3) flat out vec4 out_radii;
layout(location = 4) flat out vec4 out_border;
layout(location = 5) flat out vec4 out_color;
layout(location = 6) flat out vec4 out_border_colors[4];
layout(location = 10) flat out vec4 out_uv;
layout(location = 11) flat out vec4 out_params;
layout(location = 12) flat out uvec4 out_info;

const vec2 corners[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));

void main() {
    UiInstance u = ui_instances[gl_InstanceIndex];
    vec2 local = mix(u.quad.xy, u.quad.zw, corners[gl_VertexIndex]);
    vec2 window = u.origin.xy + u.axes.xy * local.x + u.axes.zw * local.y;
    out_local = local;
    out_instance = gl_InstanceIndex;
    out_box = u.box;
    out_radii = u.radii;
    out_border = u.border;
    out_color = u.color;
    out_border_colors = u.border_colors;
    out_uv = u.uv;
    out_params = u.params;
    out_info = u.info;
    gl_Position = vec4(window / ui_push.extent.xy * 2.0 - 1.0, 0.0, 1.0);
}
