// The game-over screen: vignette, an opening title band, and fireworks for a victory or blood for a
// defeat. params: x opening progress, y seconds shown, z mode (0 defeat, 1 victory, 2 neutral).

const float OVER_BAND_HALF = 120.0f;
// Half the button block under the title: the title's layout uses the same figure.
const float OVER_BAND_SHIFT = 40.0f;
const int OVER_BURSTS = 9;
const int OVER_SPARKS = 26;
const float OVER_ROCKET_LIFE = 0.55f;
const float OVER_BURST_LIFE = 2.2f;
const int OVER_STAINS = 9;
const int OVER_DROPLETS = 7;

// Straight-alpha src over dst.
vec4 over(vec4 dst, vec4 src) {
    float a = src.w + dst.w * (1.0f - src.w);
    vec3 c = (vec3(src) * src.w + vec3(dst) * dst.w * (1.0f - src.w)) / max(a, 0.0001f);
    return vec4(c, a);
}

float over_hash11(float x) { return fract(sin(127.1f * x) * 43758.5453f); }

vec4 over_fireworks(vec2 p, vec2 size, float time) {
    vec4 result = vec4(0.0f);
    for (int burst = 0; burst < OVER_BURSTS; ++burst) {
        float b = float(burst);
        float h1 = over_hash11(3.7f * b + 1.0f);
        float h2 = over_hash11(7.3f * b + 2.0f);
        float h3 = over_hash11(5.1f * b + 3.0f);
        float age = time - (0.9f + 0.5f * b + 0.25f * h3);
        if (age < -OVER_ROCKET_LIFE || age > OVER_BURST_LIFE) continue;
        vec2 centre = vec2(size.x * (0.12f + 0.76f * h1), size.y * (0.1f + 0.4f * h2));
        vec3 hue = 0.5f + 0.5f * cos(6.283f * (h2 + vec3(0.0f, 0.33f, 0.67f)));
        vec3 tint = mix(hue, vec3(1.0f), 0.25f);
        if (age < 0.0f) {
            float s = (age + OVER_ROCKET_LIFE) / OVER_ROCKET_LIFE;
            vec2 position = mix(vec2(centre.x, size.y + 10.0f), centre, s * (2.0f - s));
            float d = length(p - position);
            float glow = 0.7f * (1.0f - smoothstep(0.0f, 14.0f, d)) + (1.0f - smoothstep(0.0f, 3.0f, d));
            result = over(result, vec4(1.0f, 0.85f, 0.5f, clamp(glow, 0.0f, 1.0f)));
            continue;
        }
        if (length(p - centre) > 450.0f) continue;
        float flash = (1.0f - smoothstep(0.0f, 70.0f, length(p - centre))) * (1.0f - smoothstep(0.0f, 0.25f, age));
        result = over(result, vec4(1.0f, 0.95f, 0.8f, flash));
        float fade = 1.0f - age / OVER_BURST_LIFE;
        for (int spark = 0; spark < OVER_SPARKS; ++spark) {
            float s = float(spark);
            float angle = 6.283f * (s + h1) / float(OVER_SPARKS);
            float speed = 300.0f + 220.0f * over_hash11(13.0f * b + 1.3f * s);
            float travel = (1.0f - exp(-2.2f * age)) / 2.2f * speed;
            vec2 position = centre + vec2(cos(angle), sin(angle)) * travel + vec2(0.0f, 40.0f * age * age);
            float d = length(p - position);
            float core = 1.0f - smoothstep(0.0f, 2.6f, d);
            float glow = 0.5f * (1.0f - smoothstep(0.0f, 9.0f, d));
            float twinkle = 0.65f + 0.35f * sin(30.0f * time + 5.0f * s + b);
            float alpha = clamp(core + glow, 0.0f, 1.0f) * fade * fade * twinkle;
            result = over(result, vec4(tint + 0.4f * core, alpha));
        }
    }
    return result;
}

vec4 over_blood(vec2 p, vec2 size, float time) {
    float fade_all = 1.0f - smoothstep(5.0f, 8.0f, time);
    if (fade_all <= 0.0f) return vec4(0.0f);
    vec4 result = vec4(0.0f);
    for (int stain = 0; stain < OVER_STAINS; ++stain) {
        float i = float(stain);
        float h1 = over_hash11(2.9f * i + 1.0f);
        float h2 = over_hash11(4.3f * i + 2.0f);
        float h3 = over_hash11(6.1f * i + 3.0f);
        float h4 = over_hash11(8.7f * i + 4.0f);
        float age = time - (0.7f + 0.35f * i + 0.3f * h3);
        if (age < 0.0f) continue;
        vec2 centre = size * vec2(0.08f + 0.84f * h1, 0.1f + 0.8f * h2);
        float grow = 1.0f - exp(-3.0f * age);
        float r = (40.0f + 60.0f * h4) * grow * (1.0f + 0.08f * age);
        vec2 d = p - centre;
        float dist = length(d);
        if (dist > 2.3f * r + 15.0f) continue;
        float ang = atan(d.y, d.x);
        float wobble = 1.0f + 0.22f * sin(5.0f * ang + 20.0f * h1) + 0.14f * sin(9.0f * ang + 20.0f * h2) +
                       0.08f * sin(17.0f * ang + 20.0f * h3);
        float edge = r * wobble;
        float a = 1.0f - smoothstep(edge - 2.0f, edge, dist);
        for (int droplet = 0; droplet < OVER_DROPLETS; ++droplet) {
            float k = float(droplet);
            float ha = over_hash11(11.0f * i + 3.1f * k);
            float hb = over_hash11(5.0f * i + 7.7f * k);
            float da = 6.283f * (k + ha) / float(OVER_DROPLETS);
            vec2 position = centre + vec2(cos(da), sin(da)) * r * (1.3f + 0.9f * hb);
            float dr = (3.0f + 6.0f * ha) * grow;
            a = max(a, 1.0f - smoothstep(dr - 1.0f, dr, length(p - position)));
        }
        vec3 c = mix(vec3(0.5f, 0.0f, 0.02f), vec3(0.2f, 0.0f, 0.01f), smoothstep(0.0f, r, dist));
        float shine = 1.0f - smoothstep(0.0f, 0.4f * r, length(d - vec2(-0.25f * r, -0.25f * r)));
        c = c + vec3(0.3f, 0.04f, 0.04f) * shine * 0.5f;
        result = over(result, vec4(c, 0.9f * a));
    }
    return vec4(vec3(result), result.w * fade_all);
}

// The band's half height in pixels at opening progress t.
float over_band_half(float t) { return mix(2.0f, OVER_BAND_HALF, smoothstep(0.25f, 0.65f, t)); }

vec4 game_over_color(vec2 uv, vec2 size, vec4 params) {
    float t = params.x;
    float time = params.y;
    float mode = params.z;
    float win = (mode > 0.5f && mode < 1.5f) ? 1.0f : 0.0f;
    float neutral = mode > 1.5f ? 1.0f : 0.0f;
    float defeat = (1.0f - win) * (1.0f - neutral);
    vec2 p = uv * size;
    vec4 result = vec4(0.0f);

    float vig = smoothstep(0.45f, 1.05f, 1.3f * length((uv - 0.5f) * vec2(1.2f, 1.0f)));
    vec3 vignette = vec3(0.1f, 0.0f, 0.0f) * defeat + vec3(0.0f, 0.0f, 0.05f) * win + vec3(0.02f, 0.03f, 0.06f) * neutral;
    float strength = 0.55f * defeat + 0.25f * win + 0.4f * neutral;
    result = over(result, vec4(vignette, vig * strength * smoothstep(0.0f, 0.5f, t)));

    float centre_y = 0.5f * size.y - OVER_BAND_SHIFT;
    float dy = abs(p.y - centre_y);
    float grow_x = 1.2f * smoothstep(0.0f, 0.4f, t);
    float x_edge = 2.0f * abs(uv.x - 0.5f);
    float reveal = 1.0f - smoothstep(grow_x - 0.15f, grow_x, x_edge);
    float half_height = over_band_half(t);
    float band_mask = (1.0f - smoothstep(half_height - 18.0f, half_height, dy)) * reveal;

    float w = clamp(dy / OVER_BAND_HALF, 0.0f, 1.0f);
    vec3 band = mix(vec3(0.34f, 0.23f, 0.04f), vec3(0.12f, 0.07f, 0.01f), w) * win +
                mix(vec3(0.3f, 0.03f, 0.04f), vec3(0.07f, 0.0f, 0.02f), w) * defeat +
                mix(vec3(0.16f, 0.2f, 0.28f), vec3(0.04f, 0.05f, 0.09f), w) * neutral;
    float glint_x = mix(-0.6f, 1.6f, fract(0.22f * time));
    float glint_arg = 6.0f * (uv.x - glint_x);
    band = band + vec3(1.0f, 0.85f, 0.4f) * 0.3f * exp(-glint_arg * glint_arg) * win;
    band = band * mix(0.85f + 0.15f * sin(2.0f * time), 1.0f, max(win, neutral));

    vec3 rim_color = vec3(1.0f, 0.25f, 0.18f) * defeat + vec3(1.0f, 0.86f, 0.4f) * win + vec3(0.55f, 0.7f, 0.95f) * neutral;
    float rim = (1.0f - smoothstep(0.0f, 2.5f, abs(dy - half_height + 2.0f))) * reveal;
    band = band + rim_color * rim * 0.9f;
    result = over(result, vec4(band, clamp(0.82f * band_mask + rim, 0.0f, 1.0f)));

    float tip = exp(-18.0f * abs(x_edge - 0.85f * grow_x)) * (1.0f - smoothstep(0.35f, 0.6f, t)) *
                smoothstep(0.0f, 0.06f, t);
    float tip_mask = tip * (1.0f - smoothstep(0.0f, 14.0f, dy));
    result = over(result, vec4(rim_color + 0.4f, clamp(tip_mask, 0.0f, 1.0f)));

    float particles_in = smoothstep(0.35f, 0.8f, t);
    vec4 particles = vec4(0.0f);
    if (mode < 0.5f) particles = over_blood(p, size, time);
    else if (mode < 1.5f) particles = over_fireworks(p, size, time);
    result = over(result, vec4(vec3(particles), particles.w * particles_in));
    return result;
}
