#version 460
// Lays a camera's HDR colour (premultiplied, alpha = coverage) over the output: bloom mixed in, then
// tonemapped. The output blends premultiplied, so a camera that did not clear shows what is beneath.
layout(set = 0, binding = 0) uniform sampler2D scene;
layout(set = 0, binding = 1) uniform sampler2D bloom;
layout(push_constant) uniform CompositeConstants {
    float scene_weight;
    float bloom_weight;
    uint tonemapping;  // 0 none, 1 filmic
    uint reserved;
} constants;
layout(location = 0) out vec4 out_color;

// An analytic filmic curve (a rational fit of the usual film response): a toe that keeps blacks, a
// shoulder that rolls highlights off towards white. Scaled by 0.8 it leaves mid grey about where it was
// (0.18 gives 0.2), so the materials' own colours read as chosen; 1 gives 0.75, 6 gives 0.98.
vec3 filmic(vec3 x) {
    x = max(x, vec3(0.0)) * 0.8;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main() {
    vec4 color = texelFetch(scene, ivec2(gl_FragCoord.xy), 0);
    if (constants.bloom_weight > 0.0) {
        vec2 uv = gl_FragCoord.xy / vec2(textureSize(scene, 0));
        vec3 glow = texture(bloom, uv).rgb;
        color.rgb = color.rgb * constants.scene_weight + glow * constants.bloom_weight;
    }
    vec3 rgb = max(color.rgb, vec3(0.0));
    float alpha = clamp(color.a, 0.0, 1.0);
    if (constants.tonemapping == 1u) {
        // The curve works on straight colours; what is only partly covered keeps its share.
        rgb = alpha > 1e-4 ? filmic(rgb / alpha) * alpha : filmic(rgb);
    } else {
        rgb = min(rgb, vec3(1.0));
    }
    out_color = vec4(rgb, alpha);
}
