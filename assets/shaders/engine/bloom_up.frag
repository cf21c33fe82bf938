#version 460
// A smaller bloom level spread over the next larger one with a 3x3 tent; the pipeline's constant blend
// factor decides how much of it lands.
layout(set = 0, binding = 0) uniform sampler2D source;
layout(push_constant) uniform BloomUpConstants {
    vec2 radius;     // uv step of the tent on each axis
    vec2 dest_size;  // pixels of the level being written
    vec4 reserved;
} pc;
layout(location = 0) out vec4 out_color;

void main() {
    vec2 uv = gl_FragCoord.xy / pc.dest_size;
    vec2 r = pc.radius;
    vec4 sum = texture(source, uv) * 4.0;
    sum += (texture(source, uv + vec2(-r.x, 0.0)) + texture(source, uv + vec2(r.x, 0.0)) +
            texture(source, uv + vec2(0.0, -r.y)) + texture(source, uv + vec2(0.0, r.y))) * 2.0;
    sum += texture(source, uv + vec2(-r.x, -r.y)) + texture(source, uv + vec2(r.x, -r.y)) +
           texture(source, uv + vec2(-r.x, r.y)) + texture(source, uv + vec2(r.x, r.y));
    out_color = sum / 16.0;
}
