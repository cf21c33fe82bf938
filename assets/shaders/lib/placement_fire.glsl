// A glowing rounded outline around the halo's own board cell, licked by small flames outside it.
// Needs value_noise.glsl before it.

// The halo quad's width in world units: its flames reach 0.3 past the cell's edges.
const float placement_fire_span = 1.6f;

float fire_fbm(vec2 p) {
    float value = 0.0f;
    float amplitude = 0.5f;
    vec2 q = p;
    for (int octave = 0; octave < 3; ++octave) {
        value += amplitude * value_noise(q);
        q = 2.0f * q + vec2(5.2f, 1.7f);
        amplitude *= 0.5f;
    }
    return value;
}

// Signed distance from a point around a cell centre to the cell's rounded outline.
float fire_outline_distance(vec2 local) {
    vec2 q = abs(local) - vec2(0.46f) + 0.1f;
    return length(max(q, 0.0f)) + min(max(q.x, q.y), 0.0f) - 0.1f;
}

// world: world (x, z); local: the offset from the halo's cell centre, from the quad itself, so the flames
// past the cell's edge stay its own rather than the neighbour's outline; params.x: intensity.
// Premultiplied colour.
vec4 placement_fire_color(vec2 world, vec2 local, vec4 params, float t) {
    float k = params.x;
    vec2 cell = floor(world - local + 0.5f);
    float d = fire_outline_distance(local);
    float pulse = 0.85f + 0.15f * sin(1.6f * t + 6.28f * hash_a(cell));
    vec2 p = 5.0f * world;
    float n = 0.7f * fire_fbm(p + vec2(0.0f, -0.9f * t)) + 0.3f * fire_fbm(1.7f * p + vec2(7.3f, -1.4f * t));
    float reach = 0.1f + 0.38f * n;
    float outside = step(0.0f, d);
    float flame = (1.0f - smoothstep(0.0f, reach, d)) * outside;
    float flame_core = (1.0f - smoothstep(0.0f, 0.55f * reach, d)) * outside;
    float outer_glow = d >= 0.0f ? 0.5f * exp(-12.0f * d) : 0.0f;
    float inner_glow = d <= 0.0f ? 0.5f * exp(14.0f * d) : 0.0f;
    float line = 1.0f - smoothstep(0.0f, 0.03f, abs(d));
    float strength = (outer_glow + inner_glow + 0.8f * line + 0.9f * flame) * pulse;
    vec3 c = mix(vec3(1.0f, 0.18f, 0.04f), vec3(1.0f, 0.5f, 0.08f), flame);
    c = mix(c, vec3(1.0f, 0.85f, 0.4f), max(flame_core, line));
    return vec4(c * strength * k, clamp(strength * k, 0.0f, 1.0f));
}
