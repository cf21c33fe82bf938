// The turn banner: a slanted dark band swept in and out, with glowing edges, speed lines and sparks.
// Animated only by params: x progress, y seconds shown, z 1 on the enemy's turn.

const vec3 TURN_GREEN = vec3(0.25f, 0.95f, 0.35f);
const vec3 TURN_GOLD = vec3(1.0f, 0.85f, 0.35f);
const vec3 TURN_RED = vec3(1.0f, 0.18f, 0.12f);
const vec3 TURN_ORANGE = vec3(1.0f, 0.5f, 0.15f);
const float TURN_SLANT = 0.35f;

float turn_fall(float hi, float lo, float x) { return 1.0f - smoothstep(lo, hi, x); }

float turn_hash21(vec2 p) {
    vec2 q = fract(p * vec2(123.34f, 456.21f));
    q = q + dot(q, q + 45.32f);
    return fract(q.x * q.y);
}

vec2 turn_hash22(vec2 p) {
    float h = turn_hash21(p);
    return vec2(h, turn_hash21(p + h + 7.31f));
}

vec3 turn_sparks(vec2 p, float time, vec3 accent, vec3 second) {
    vec3 sum = vec3(0.0f);
    for (int layer = 0; layer < 2; ++layer) {
        float l = float(layer);
        float cell_size = 38.0f + 22.0f * l;
        float speed = 520.0f + 340.0f * l;
        vec2 q = vec2(p.x - time * speed, p.y + 31.0f * l) / cell_size;
        vec2 cell = floor(q);
        vec2 local = fract(q);
        vec2 h = turn_hash22(cell + 17.0f * l);
        float present = step(0.78f, turn_hash21(1.7f * cell + l));
        vec2 pos = vec2(0.15f + 0.7f * h.x, 0.15f + 0.7f * h.y);
        vec2 delta = (local - pos) * vec2(0.22f + 0.05f * l, 1.0f);
        float dist = length(delta);
        float radius = (0.05f + 0.05f * h.x) * (1.0f - 0.2f * l);
        float glow = 1.0f - smoothstep(0.0f, 4.0f * radius, dist);
        float core = 1.0f - smoothstep(0.0f, radius, dist);
        float flicker = 0.6f + 0.4f * sin(30.0f * time + 40.0f * h.y);
        vec3 tint = mix(accent, second, h.y);
        sum += (tint * glow + vec3(1.0f) * core) * present * flicker * (1.0f - 0.25f * l);
    }
    return sum;
}

vec4 your_turn_color(vec2 uv, vec2 size, vec4 params) {
    float t = params.x;
    float time = params.y;
    float enemy = params.z;
    vec3 accent = mix(TURN_GREEN, TURN_RED, enemy);
    vec3 second = mix(TURN_GOLD, TURN_ORANGE, enemy);
    float x = uv.x + (uv.y - 0.5f) * TURN_SLANT;

    float head_t = smoothstep(0.0f, 0.32f, t);
    float tail_t = smoothstep(0.66f, 1.0f, t);
    float head = mix(-0.35f, 1.45f, head_t);
    float tail = mix(-0.35f, 1.45f, tail_t * tail_t);
    float inside = turn_fall(head + 0.02f, head, x) * smoothstep(tail - 0.02f, tail, x);

    float lead = exp(-22.0f * abs(x - head)) * (1.0f - step(0.7f, t)) * smoothstep(0.0f, 0.05f, head_t);
    float trail = exp(-16.0f * abs(x - tail)) * smoothstep(0.66f, 0.7f, t);

    float dy = abs(uv.y - 0.5f);
    float open = 0.09f + 0.09f * smoothstep(0.0f, 0.3f, t) * (1.0f - smoothstep(0.8f, 1.0f, t));
    float band = turn_fall(open + 0.06f, open, dy);

    float line_id = floor(18.0f * uv.y);
    float lh = turn_hash21(vec2(line_id, 3.0f));
    float line_x = fract(uv.x * (1.5f + 2.0f * lh) - time * (1.8f + 2.5f * lh) + 9.0f * lh);
    float speed_line = smoothstep(0.92f, 1.0f, line_x) * step(0.55f, lh);

    vec3 c = mix(vec3(0.01f, 0.06f, 0.03f), vec3(0.02f, 0.16f, 0.08f), uv.y);
    vec3 enemy_background = mix(vec3(0.12f, 0.0f, 0.02f), vec3(0.5f, 0.05f, 0.03f), uv.x) * (0.6f + 0.6f * uv.y);
    c = mix(c, enemy_background, enemy);
    c = c + accent * speed_line * 0.25f;

    float rim = turn_fall(0.03f, 0.0f, abs(dy - open + 0.02f));
    c = c + second * rim * 0.6f;

    float alpha = band * inside * 0.5f;
    c = c * band;

    float edge = (lead + trail) * turn_fall(open + 0.12f, open - 0.02f, dy);
    c = c + mix(accent, vec3(1.0f), 0.6f) * edge;
    alpha = max(alpha, 0.7f * clamp(edge, 0.0f, 1.0f));

    float spark_zone = turn_fall(head + 0.05f, head - 0.4f, x) * smoothstep(tail - 0.05f, tail + 0.2f, x);
    vec3 s = turn_sparks(uv * size, time, accent, second) * spark_zone;
    c = c + s;
    alpha = max(alpha, clamp(max(s.x, max(s.y, s.z)), 0.0f, 1.0f));
    return vec4(c, clamp(alpha, 0.0f, 1.0f));
}
