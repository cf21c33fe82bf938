// Two layers of twinkling stars, a function of the tile's uv only.

float stars_hash21(vec2 p) {
    vec2 q = fract(p * vec2(123.34f, 456.21f));
    q = q + dot(q, q + 45.32f);
    return fract(q.x * q.y);
}

vec3 stars_layer(vec2 uv, float cells, float density, float size, float layer, float t) {
    vec2 q = uv * cells;
    vec2 cell = floor(q);
    vec2 local = fract(q);
    float present = step(1.0f - density, stars_hash21(cell * 1.31f + layer * 5.0f));
    vec2 pos = vec2(0.2f + 0.6f * stars_hash21(cell + layer * 13.7f), 0.2f + 0.6f * stars_hash21(cell + 9.1f + layer));
    float dist = length(local - pos);
    float radius = size * (0.6f + 0.8f * stars_hash21(cell + 3.3f));
    float glow = 1.0f - smoothstep(0.0f, 3.0f * radius, dist);
    float core = 1.0f - smoothstep(0.0f, radius, dist);
    float phase = 6.2831f * stars_hash21(cell + 21.7f);
    float speed = 0.6f + 1.2f * stars_hash21(cell + 4.4f);
    float pulse = 0.55f + 0.45f * sin(t * speed + phase);
    vec3 tint = mix(vec3(0.75f, 0.85f, 1.0f), vec3(1.0f, 0.92f, 0.75f), stars_hash21(cell + 6.6f));
    return (tint * glow * 0.5f + vec3(1.0f) * core) * present * pulse;
}

const float STARS_CELLS = 22.0f;

vec4 stars_color(vec2 uv, float t) {
    vec3 c = stars_layer(uv, STARS_CELLS, 0.22f, 0.045f, 0.0f, t) +
             0.7f * stars_layer(uv, STARS_CELLS * 1.9f, 0.18f, 0.05f, 1.0f, t);
    float alpha = clamp(max(c.x, max(c.y, c.z)), 0.0f, 1.0f);
    return vec4(c, alpha);
}
