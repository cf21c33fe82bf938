// Inputs of a custom interface material's fragment stage, drawn over its node's rectangle. The
// material's own uniform is declared by the shader at set 1, binding 0, as one 16-byte block.
#include "ui.glsl"

layout(location = 0) in vec2 in_local;
layout(location = 1) flat in uint in_instance;
// The instance's values the interface's own shader takes flat; declared so the stages match.
layout(location = 2) flat in vec4 in_box;
layout(location = 3) flat in vec4 in_radii;
layout(location = 4) flat in vec4 in_border;
layout(location = 5) flat in vec4 in_color;
layout(location = 6) flat in vec4 in_border_colors[4];
layout(location = 10) flat in vec4 in_uv;
layout(location = 11) flat in vec4 in_params;
layout(location = 12) flat in uvec4 in_info;

layout(location = 0) out vec4 out_color;  // linear, straight alpha

// 0..1 across the node, v growing downwards.
vec2 node_uv() { return (in_local - in_box.xy) / max(in_box.zw - in_box.xy, vec2(1e-6)); }

// The node's size in logical pixels, the layout's own unit.
vec2 node_size() { return in_params.xy; }
