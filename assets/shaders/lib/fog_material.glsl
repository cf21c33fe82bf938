// A soft, slowly billowing fog puff whose silhouette fades out where its surface turns from the camera.

float fog_hash(vec3 p) {
    vec3 q = fract(p * 0.3183099f + vec3(0.1f, 0.2f, 0.3f));
    q = q * 17.0f;
    return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}

float fog_noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    vec3 w = f * f * (3.0f - 2.0f * f);
    float x00 = mix(fog_hash(i), fog_hash(i + vec3(1.0f, 0.0f, 0.0f)), w.x);
    float x10 = mix(fog_hash(i + vec3(0.0f, 1.0f, 0.0f)), fog_hash(i + vec3(1.0f, 1.0f, 0.0f)), w.x);
    float x01 = mix(fog_hash(i + vec3(0.0f, 0.0f, 1.0f)), fog_hash(i + vec3(1.0f, 0.0f, 1.0f)), w.x);
    float x11 = mix(fog_hash(i + vec3(0.0f, 1.0f, 1.0f)), fog_hash(i + vec3(1.0f, 1.0f, 1.0f)), w.x);
    return mix(mix(x00, x10, w.y), mix(x01, x11, w.y), w.z);
}

float fog_fbm(vec3 p) {
    float value = 0.0f;
    float amplitude = 0.5f;
    vec3 q = p;
    for (int octave = 0; octave < 4; ++octave) {
        value += amplitude * fog_noise(q);
        q = q * 2.07f;
        amplitude *= 0.5f;
    }
    return value;
}

// params.x: the puff's seed; params.y: the greatest opacity. Straight alpha.
vec4 fog_material_color(vec3 position, vec3 normal, vec3 camera, vec4 params, float t) {
    float facing = clamp(dot(normalize(normal), normalize(camera - position)), 0.0f, 1.0f);
    vec3 p = position * 3.2f + vec3(0.25f * t + params.x, 0.12f * t, 0.2f * t - params.x);
    float density = fog_fbm(p);
    float alpha = clamp((density - 0.25f) * 1.9f, 0.0f, 1.0f) * pow(facing, 1.6f) * params.y;
    vec3 color = vec3(0.9f, 0.92f, 0.97f) * mix(0.78f, 1.0f, density);
    return vec4(color, alpha);
}
