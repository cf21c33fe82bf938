// Sand, grass and dirt mixed by a large-scale noise, in world space.
// Needs value_noise.glsl before it.

float terrain_fbm(vec2 p) {
    float value = 0.0f;
    float amplitude = 0.5f;
    vec2 q = p;
    for (int octave = 0; octave < 4; ++octave) {
        value += amplitude * value_noise(q);
        q = 2.03f * vec2(0.8f * q.x - 0.6f * q.y, 0.6f * q.x + 0.8f * q.y) + vec2(17.1f, 9.2f);
        amplitude *= 0.5f;
    }
    return value;
}

vec3 terrain_grass(vec2 p, float t) {
    float wind = terrain_fbm(0.35f * p + vec2(0.12f * t, 0.04f * t));
    float sway = 0.5f + 0.5f * sin(1.3f * p.x + 0.7f * p.y + 0.5f * t + 6.0f * wind);
    float blades = terrain_fbm(14.0f * (p + vec2(0.06f * sway, 0.04f * sway)));
    float tufts = terrain_fbm(6.0f * p);
    vec3 c = mix(vec3(0.10f, 0.32f, 0.08f), vec3(0.22f, 0.52f, 0.14f), blades);
    c = mix(c, vec3(0.52f, 0.76f, 0.26f), 0.7f * smoothstep(0.55f, 1.0f, 0.6f * tufts + 0.5f * sway));
    c = c + vec3(0.05f, 0.07f, 0.0f) * wind;
    vec2 cell = floor(5.0f * p);
    vec2 fp = fract(5.0f * p) - 0.5f;
    float flower = step(0.965f, hash_a(cell)) * (1.0f - smoothstep(0.04f, 0.12f, length(fp)));
    vec3 flower_color = hash_a(cell + 3.0f) < 0.5f ? vec3(1.0f, 0.9f, 0.3f) : vec3(0.95f, 0.95f, 0.95f);
    return mix(c, flower_color, flower);
}

vec3 terrain_sand(vec2 p, float t) {
    float warp = terrain_fbm(0.9f * p + vec2(0.05f * t, 0.0f));
    float ripples = 0.5f + 0.5f * sin(28.0f * warp + 0.2f * t);
    float grain = value_noise(45.0f * p);
    vec3 c = mix(vec3(0.86f, 0.74f, 0.48f), vec3(0.74f, 0.60f, 0.36f), 0.55f * ripples) + (grain - 0.5f) * 0.08f;
    float sp = hash_a(floor(40.0f * p));
    float twinkle = step(0.995f, sp) * (0.5f + 0.5f * sin(3.0f * t + 80.0f * sp));
    return c + 0.5f * twinkle;
}

vec3 terrain_dirt(vec2 p) { return mix(vec3(0.33f, 0.22f, 0.12f), vec3(0.5f, 0.36f, 0.2f), terrain_fbm(5.0f * p)); }

// p: world (x, z).
vec4 board_terrain_color(vec2 p, float t) {
    float biome = terrain_fbm(0.22f * p + vec2(3.7f, 1.3f));
    float grass_weight = smoothstep(0.46f, 0.56f, biome);
    float dirt_weight = 0.8f * smoothstep(0.40f, 0.46f, biome) * (1.0f - smoothstep(0.46f, 0.52f, biome));
    // Each ground is worked out only where it shows (its weight is 0 elsewhere, the biome being wide):
    // loops, not branches, since a software rasteriser runs both sides of a branch but skips a loop
    // turn no pixel of its block takes.
    vec3 sand = vec3(0.0f);
    for (int k = 0; k < (grass_weight < 1.0f ? 1 : 0); ++k) sand = terrain_sand(p, t);
    vec3 grass = vec3(0.0f);
    for (int k = 0; k < (grass_weight > 0.0f ? 1 : 0); ++k) grass = terrain_grass(p, t);
    vec3 dirt = vec3(0.0f);
    for (int k = 0; k < (dirt_weight > 0.0f ? 1 : 0); ++k) dirt = terrain_dirt(p);
    vec3 c = mix(sand, grass, grass_weight);
    c = mix(c, dirt, dirt_weight);
    // A shade per board cell keeps the cells readable.
    c = c * (0.97f + 0.06f * hash_a(floor(p + 0.5f)));
    return vec4(c, 0.88f);
}
