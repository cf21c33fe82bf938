#version 460
// Brings the HDR scene target onto the output. Tonemapping and bloom will
// slot in here; for now values are clamped.
layout(set = 0, binding = 0) uniform sampler2D scene;
layout(location = 0) out vec4 out_color;

void main() {
    vec3 color = texelFetch(scene, ivec2(gl_FragCoord.xy), 0).rgb;
    out_color = vec4(clamp(color, 0.0, 1.0), 1.0);
}
