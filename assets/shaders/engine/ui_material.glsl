// Inputs of a custom interface material's fragment stage, drawn over its node's rectangle. The
// material's own uniform is declared by the shader at set 1, binding 0, as one 16-byte block.
#include "ui.glsl"

layout(location = 0) in vec2 in_local;
layout(location = 1) flat in uint in_instance;

layout(location = 0) out vec4 out_color;  // linear, straight alpha

// 0..1 across the node, v growing downwards.
vec2 node_uv() {
    vec4 box = ui_instances[in_instance].box;
    return (in_local - box.xy) / max(box.zw - box.xy, vec2(1e-6));
}

// The node's size in logical pixels, the layout's own unit.
vec2 node_size() { return ui_instances[in_instance].params.xy; }
