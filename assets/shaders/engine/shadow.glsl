// Directional shadow lookup; needs view.glsl. 1: lit, 0: in shadow.
layout(set = 0, binding = 3) uniform sampler2DArray shadow_map;

float directional_shadow(uint light_index, vec3 world_position, vec3 world_normal) {
    return 1.0;
}
