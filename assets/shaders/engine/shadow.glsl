// Directional shadow lookup; needs view.glsl. 1: lit, 0: in shadow.
layout(set = 0, binding = 3) uniform sampler2DArrayShadow shadow_map;

float shadow_cascade_lookup(uint cascade, vec3 to_light, vec3 world_position, vec3 world_normal) {
    // Nothing was drawn into an empty cascade: its layer may hold another view's casters.
    if ((uint(view.shadow.bias.w + 0.5) & (1u << cascade)) != 0u) return 1.0;
    // Both offsets grow with the cascade's texels: the depth bias is world units at the first cascade.
    float texel = view.shadow.cascade_texel[cascade];
    float depth_offset = view.shadow.bias.x * texel / max(view.shadow.cascade_texel[0], 1e-8);
    float normal_offset = view.shadow.bias.y * texel * 1.41421356;  // a texel's diagonal
    vec3 p = world_position + world_normal * normal_offset + to_light * depth_offset;
    vec4 clip = view.shadow.cascade_view_proj[cascade] * vec4(p, 1.0);
    vec2 uv = clip.xy * 0.5 + 0.5;
    float reference = clip.z;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return 1.0;
    // One tap for the hardware filter; else Gaussian-weighted 3 x 3 bilinear compare taps, a texel apart:
    // a smooth footprint of about 4 x 4 texels. Loops, not branches: a software rasteriser runs both sides
    // of a branch for every pixel, but no loop turn that no pixel needs.
    int reach = view.shadow.params.w < 0.5 ? 0 : 1;
    vec2 step = vec2(1.0 / max(view.shadow.bias.z, 1.0));
    float lit = 0.0, total = 0.0;
    for (int y = -reach; y <= reach; ++y)
        for (int x = -reach; x <= reach; ++x) {
            float weight = float((2 - abs(x)) * (2 - abs(y)));
            lit += weight * texture(shadow_map, vec4(uv + vec2(x, y) * step, float(cascade), reference));
            total += weight;
        }
    return lit / total;
}

float directional_shadow(uint light_index, vec3 world_position, vec3 world_normal) {
    uint shadowed = uint(view.shadow.params.x + 0.5);
    // No cascade at all for a light without shadows, so the loops below take no turn.
    uint count = shadowed == 0u || light_index + 1u != shadowed ? 0u : min(uint(view.shadow.params.y + 0.5), 4u);
    float distance = dot(world_position - view.camera_position.xyz, view.shadow.view_forward.xyz);
    uint cascade = count;
    for (uint i = 0u; i < count; ++i)
        if (distance < view.shadow.cascade_far[i]) {
            cascade = i;
            break;
        }
    // Lit beyond the last cascade. The next cascade starts inside this one's overlap band: fade into it
    // (past the last one, into light).
    uint lookups = 0u;
    float fade = 0.0;
    if (cascade < count) {
        lookups = 1u;
        float far = view.shadow.cascade_far[cascade];
        float band_start = far * (1.0 - view.shadow.params.z);
        if (distance > band_start && far > band_start) {
            fade = clamp((distance - band_start) / (far - band_start), 0.0, 1.0);
            if (cascade + 1u < count) lookups = 2u;
        }
    }
    vec3 to_light = -normalize(view.directional_lights[min(light_index, 3u)].direction.xyz);
    float lit = 1.0, next = 1.0;
    for (uint k = 0u; k < lookups; ++k) {
        float l = shadow_cascade_lookup(min(cascade + k, 3u), to_light, world_position, world_normal);
        if (k == 0u) lit = l;
        else next = l;
    }
    return mix(lit, next, fade);
}
