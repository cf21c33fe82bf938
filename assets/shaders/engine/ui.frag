#version 460
#extension GL_GOOGLE_include_directive : require
#include "ui.glsl"

layout(std430, set = 0, binding = 1) readonly buffer UiStops { vec4 ui_stops[]; };  // colour, (position, hint)
layout(set = 0, binding = 2) uniform sampler2D atlas;
layout(set = 0, binding = 3) uniform sampler2D image;

layout(location = 0) in vec2 in_local;
layout(location = 1) flat in uint in_instance;  // unread: the values it points at come in flat below
layout(location = 2) flat in vec4 in_box;
layout(location = 3) flat in vec4 in_radii;
layout(location = 4) flat in vec4 in_border;
layout(location = 5) flat in vec4 in_color;
layout(location = 6) flat in vec4 in_border_colors[4];
layout(location = 10) flat in vec4 in_uv;
layout(location = 11) flat in vec4 in_params;
layout(location = 12) flat in uvec4 in_info;
layout(location = 0) out vec4 out_color;  // premultiplied

// Signed distance to a rounded box; radii per corner (top left, top right, bottom right, bottom left), y down.
float rounded_box(vec2 p, vec2 lo, vec2 hi, vec4 r) {
    vec2 half_size = (hi - lo) * 0.5;
    vec2 q = p - (lo + hi) * 0.5;
    float radius = q.x < 0.0 ? (q.y < 0.0 ? r.x : r.w) : (q.y < 0.0 ? r.y : r.z);
    radius = min(radius, min(half_size.x, half_size.y));
    vec2 d = abs(q) - half_size + radius;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - radius;
}

float cover(float d, float texel) { return clamp(0.5 - d / texel, 0.0, 1.0); }

float erf_approx(float x) {
    float x2 = x * x;
    const float a = 0.147;
    return sign(x) * sqrt(1.0 - exp(-x2 * (1.27323954 + a * x2) / (1.0 + a * x2)));
}

vec4 premultiply(vec4 c) { return vec4(c.rgb * c.a, c.a); }

vec4 gradient(uint first, uint count, float t) {
    t = clamp(t, 0.0, 1.0);
    vec4 c = ui_stops[first * 2u];
    if (t <= ui_stops[first * 2u + 1u].x) return c;
    for (uint i = 0u; i + 1u < count; ++i) {
        uint a = (first + i) * 2u, b = (first + i + 1u) * 2u;
        float p0 = ui_stops[a + 1u].x, p1 = ui_stops[b + 1u].x;
        if (t > p1) continue;
        float f = p1 > p0 ? (t - p0) / (p1 - p0) : 1.0;
        float hint = clamp(ui_stops[a + 1u].y, 0.001, 0.999);
        // A loop, not a branch: the software rasteriser would work the curve out for every pixel.
        for (int k = 0; k < (abs(hint - 0.5) > 0.001 ? 1 : 0); ++k) f = pow(f, log(0.5) / log(hint));
        return mix(ui_stops[a], ui_stops[b], f);
    }
    return ui_stops[(first + count - 1u) * 2u];
}

// A pipeline made for one shape alone has its number here: the software rasteriser, which runs both sides
// of every branch for every pixel, then compiles that shape's code alone. The default draws any shape.
layout(constant_id = 0) const uint only_shape = 255u;

void main() {
    UiInstance u;
    u.box = in_box;
    u.radii = in_radii;
    u.border = in_border;
    u.color = in_color;
    u.border_colors = in_border_colors;
    u.uv = in_uv;
    u.params = in_params;
    u.info = in_info;
    uint shape = only_shape == 255u ? u.info.x : only_shape;
    vec2 p = in_local;
    // Local units per window pixel, so edges stay one pixel soft under scale.
    float texel = max(max(length(dFdx(p)), length(dFdy(p))), 1e-4);
    vec2 lo = u.box.xy, hi = u.box.zw;
    float outer = rounded_box(p, lo, hi, u.radii);
    vec4 result = vec4(0.0);

    if (shape == shape_rect) {
        vec4 b = u.border;  // left, top, right, bottom
        vec2 in_lo = lo + b.xy, in_hi = hi - b.zw;
        vec4 inner_radii = max(u.radii - vec4(max(b.x, b.y), max(b.z, b.y), max(b.z, b.w), max(b.x, b.w)), 0.0);
        float inner = (in_hi.x > in_lo.x && in_hi.y > in_lo.y) ? rounded_box(p, in_lo, in_hi, inner_radii) : 1e9;
        float c_outer = cover(outer, texel), c_inner = min(cover(inner, texel), c_outer);
        // The side whose edge is nearest, relative to its width, colours the border there.
        vec4 reach = vec4(p.x - lo.x, p.y - lo.y, hi.x - p.x, hi.y - p.y) / max(b, vec4(1e-6));
        reach = mix(vec4(1e9), reach, greaterThan(b, vec4(0.0)));
        int side = 0;
        for (int i = 1; i < 4; ++i)
            if (reach[i] < reach[side]) side = i;
        result = premultiply(u.color) * c_inner + premultiply(u.border_colors[side]) * (c_outer - c_inner);
    } else if (shape == shape_shadow) {
        float sigma = u.params.x;
        float a = sigma < 0.25 ? cover(outer, texel) : 0.5 * (1.0 - erf_approx(outer / (sigma * 1.41421356)));
        result = premultiply(u.color) * a;
    } else if (shape == shape_outline) {
        float width = u.params.x, offset = u.params.y;
        vec4 grow_in = mix(vec4(0.0), u.radii + offset, greaterThan(u.radii, vec4(0.0)));
        vec4 grow_out = mix(vec4(0.0), u.radii + offset + width, greaterThan(u.radii, vec4(0.0)));
        float d_in = rounded_box(p, lo - offset, hi + offset, max(grow_in, 0.0));
        float d_out = rounded_box(p, lo - offset - width, hi + offset + width, max(grow_out, 0.0));
        result = premultiply(u.color) * cover(d_out, texel) * (1.0 - cover(d_in, texel));
    } else if (shape == shape_linear || shape == shape_radial) {
        // One gradient walk for both kinds: a software rasteriser pays for every branch on every pixel.
        float t = shape == shape_linear ? dot(p - (lo + hi) * 0.5, u.params.xy) / max(u.params.z, 1e-6) + 0.5
                                        : length(p - u.params.xy) / max(u.params.z, 1e-6);
        result = premultiply(gradient(u.info.y, u.info.z, t)) * cover(outer, texel);
    } else if (shape == shape_image) {
        vec2 uv = (p - lo) / max(hi - lo, vec2(1e-6));
        result = premultiply(texture(image, uv) * u.color) * cover(outer, texel);
    } else if (shape == shape_glyph) {
        vec2 f = clamp((p - lo) / max(hi - lo, vec2(1e-6)), 0.0, 1.0);
        vec2 texel_pos = mix(u.uv.xy, u.uv.zw, f);
        float coverage = texture(atlas, texel_pos / vec2(textureSize(atlas, 0))).r;
        result = premultiply(u.color) * coverage;
    }
    out_color = result;
}
