#version 460
// One level of the bloom chain from the level above it, or from the scene for the first: a 13-tap
// filter (five overlapping 2x2 boxes). Reading the scene, each box is weighted by 1 / (1 + luma) so that a
// lone very bright pixel cannot flicker into a large blob, then the optional soft threshold applies.
layout(set = 0, binding = 0) uniform sampler2D source;
layout(push_constant) uniform BloomDownConstants {
    vec2 tap;         // uv step between neighbouring taps
    vec2 dest_size;   // pixels of the level being written
    float threshold;  // 0: keep every colour
    float knee;       // threshold x softness
    uint first;       // 1: reading the scene
    uint reserved;
} pc;
layout(location = 0) out vec4 out_color;

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

vec4 tap(vec2 uv, float x, float y) { return texture(source, uv + vec2(x, y) * pc.tap); }

vec4 weigh(vec4 box, float share, inout float total) {
    float w = share / (1.0 + luma(max(box.rgb, vec3(0.0))));
    total += w;
    return box * w;
}

// Scales a colour down by how far its brightest channel lies under the threshold, with a quadratic knee.
vec3 soft_threshold(vec3 c) {
    float brightness = max(c.r, max(c.g, c.b));
    float soft = clamp(brightness - pc.threshold + pc.knee, 0.0, 2.0 * pc.knee);
    soft = soft * soft / (4.0 * pc.knee + 1e-4);
    float contribution = max(soft, brightness - pc.threshold) / max(brightness, 1e-5);
    return c * max(contribution, 0.0);
}

void main() {
    vec2 uv = gl_FragCoord.xy / pc.dest_size;
    vec4 a = tap(uv, -2.0, -2.0), b = tap(uv, 0.0, -2.0), c = tap(uv, 2.0, -2.0);
    vec4 d = tap(uv, -1.0, -1.0), e = tap(uv, 1.0, -1.0);
    vec4 f = tap(uv, -2.0, 0.0), g = tap(uv, 0.0, 0.0), h = tap(uv, 2.0, 0.0);
    vec4 i = tap(uv, -1.0, 1.0), j = tap(uv, 1.0, 1.0);
    vec4 k = tap(uv, -2.0, 2.0), l = tap(uv, 0.0, 2.0), m = tap(uv, 2.0, 2.0);
    vec4 color;
    if (pc.first == 1u) {
        float total = 0.0;
        color = weigh((d + e + i + j) * 0.25, 0.5, total);
        color += weigh((a + b + f + g) * 0.25, 0.125, total);
        color += weigh((b + c + g + h) * 0.25, 0.125, total);
        color += weigh((f + g + k + l) * 0.25, 0.125, total);
        color += weigh((g + h + l + m) * 0.25, 0.125, total);
        color /= max(total, 1e-6);
        if (pc.threshold > 0.0) color.rgb = soft_threshold(color.rgb);
    } else {
        color = (d + e + i + j) * 0.125 + g * 0.125 + (b + f + h + l) * 0.0625 + (a + c + k + m) * 0.03125;
    }
    out_color = max(color, vec4(0.0));
}
