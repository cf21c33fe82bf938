// Interface quads; mirrors engine/src/render/ui_draw.hpp.
struct UiInstance {
    vec4 axes;
    vec4 origin;
    vec4 quad;
    vec4 box;
    vec4 radii;
    vec4 border;
    vec4 color;
    vec4 border_colors[4];
    vec4 uv;
    vec4 params;
    uvec4 info;
};

const uint shape_rect = 0u;
const uint shape_shadow = 1u;
const uint shape_outline = 2u;
const uint shape_linear = 3u;
const uint shape_radial = 4u;
const uint shape_image = 5u;
const uint shape_glyph = 6u;

layout(std430, set = 0, binding = 0) readonly buffer UiInstances { UiInstance ui_instances[]; };

layout(push_constant) uniform UiPush { vec4 extent; } ui_push;
