// A bank of billowing fog around the board, fading with the distance from its edge.
// Needs value_noise.glsl before it.

float fog_fbm(vec2 p) {
    float value = 0.0f;
    float amplitude = 0.5f;
    vec2 q = p;
    for (int octave = 0; octave < 5; ++octave) {
        value += amplitude * value_noise(q);
        q = 2.03f * vec2(0.8f * q.x - 0.6f * q.y, 0.6f * q.x + 0.8f * q.y) + vec2(17.3f, 9.1f);
        amplitude *= 0.5f;
    }
    return value;
}

// One layer of soft puffs, each larger than its cell so that neighbours merge.
float fog_puffs(vec2 p, float cell_size, float seed, float t) {
    vec2 cell = floor(p / cell_size);
    float density = 0.0f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            vec2 id = cell + vec2(float(i), float(j));
            float h1 = hash_a(id + seed);
            float h2 = hash_a(id + seed + 7.3f);
            float h3 = hash_a(id + seed + 19.1f);
            vec2 wobble = vec2(sin(0.12f * t + 6.283f * h3), cos(0.1f * t + 6.283f * h1)) * 0.25f * cell_size;
            vec2 centre = (id + vec2(0.15f + 0.7f * h1, 0.15f + 0.7f * h2)) * cell_size + wobble;
            float radius = cell_size * (1.05f + 0.35f * h3);
            vec2 rel = (p - centre) / radius;
            float falloff = max(1.0f - dot(rel, rel), 0.0f);
            density += falloff * falloff;
        }
    }
    return density;
}

float fog_sd_box(vec2 p, vec2 e) {
    vec2 k = abs(p) - e;
    return length(max(k, 0.0f)) + min(max(k.x, k.y), 0.0f);
}

const float FOG_BANK_WIDTH = 4.6f;

// The part of the density that survives at distorted distance d from the board box.
float fog_envelope(float d) { return 1.0f - smoothstep(-0.5f, FOG_BANK_WIDTH, d); }

// params: board half extents (x, y), plane size (z, w).
vec4 background_fog_color(vec2 uv, vec4 params, float t) {
    vec2 p = (uv - 0.5f) * vec2(params.z, params.w);
    vec2 board_half = vec2(params.x, params.y);
    float big = fog_puffs(p + vec2(0.05f * t, 0.0f), 2.4f, 0.0f, t);
    float mid = fog_puffs(p - vec2(0.04f * t, 0.02f * t), 1.5f, 31.0f, t);
    vec2 drift = vec2(0.03f * t, -0.02f * t);
    vec2 warp = vec2(fog_fbm(0.35f * p + drift), fog_fbm(0.35f * p - drift + vec2(5.2f, 1.3f)));
    float wisps = fog_fbm(0.6f * p + 1.6f * warp + drift);
    float puff_mass = 0.6f * big + 0.45f * mid;
    float billow = smoothstep(0.2f, 0.75f, puff_mass);
    float density = 0.85f * billow + 0.45f * wisps;
    float d = fog_sd_box(p, board_half) + (wisps - 0.5f) * 2.2f;
    float envelope = fog_envelope(d);
    float amount = clamp(density, 0.0f, 1.0f) * envelope * envelope;
    vec3 c = mix(vec3(0.68f), vec3(1.0f), smoothstep(0.2f, 1.1f, puff_mass));
    return vec4(c, 0.6f * amount);
}
