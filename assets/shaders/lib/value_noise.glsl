// Hash of a 2D point to [0, 1), and the smooth value noise built on it.

float hash_a(vec2 p) {
    vec3 q = fract(vec3(p.x, p.y, p.x) * 0.1031f);
    q = q + dot(q, vec3(q.y, q.z, q.x) + 33.33f);
    return fract((q.x + q.y) * q.z);
}

float value_noise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    vec2 w = f * f * (3.0f - 2.0f * f);
    return mix(mix(hash_a(i), hash_a(i + vec2(1.0f, 0.0f)), w.x),
               mix(hash_a(i + vec2(0.0f, 1.0f)), hash_a(i + vec2(1.0f, 1.0f)), w.x), w.y);
}
