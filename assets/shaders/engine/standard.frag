#version 460
#extension GL_GOOGLE_include_directive : require
#include "view.glsl"
#include "shadow.glsl"

layout(location = 0) in vec3 in_world_position;
layout(location = 1) in vec3 in_world_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_world_tangent;
layout(location = 4) flat in uint in_instance_flags;

layout(set = 1, binding = 0) uniform sampler2D base_color_texture;
layout(set = 1, binding = 1) uniform sampler2D normal_map_texture;

layout(location = 0) out vec4 out_color;

// A pipeline made for one material's switches has them here with bit 7 set: the branches it never takes
// are compiled out. 0: the material's switches, read per draw.
layout(constant_id = 0) const uint MATERIAL_SWITCHES = 0u;

const float PI = 3.14159265359;

float distribution_ggx(float n_dot_h, float roughness) {
    float a = n_dot_h * roughness;
    float k = roughness / max(1.0 - n_dot_h * n_dot_h + a * a, 1e-7);
    return k * k * (1.0 / PI);
}

float visibility_smith(float n_dot_v, float n_dot_l, float roughness) {
    float a2 = roughness * roughness;
    float v = n_dot_l * sqrt(n_dot_v * n_dot_v * (1.0 - a2) + a2);
    float l = n_dot_v * sqrt(n_dot_l * n_dot_l * (1.0 - a2) + a2);
    return 0.5 / max(v + l, 1e-7);
}

vec3 fresnel_schlick(vec3 f0, float l_dot_h) {
    return f0 + (vec3(1.0) - f0) * pow(1.0 - l_dot_h, 5.0);
}

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 diffuse_color, vec3 f0, float roughness) {
    float n_dot_l = clamp(dot(n, l), 0.0, 1.0);
    if (n_dot_l <= 0.0) return vec3(0.0);
    vec3 h = normalize(l + v);
    float n_dot_v = max(abs(dot(n, v)), 1e-4);
    float n_dot_h = clamp(dot(n, h), 0.0, 1.0);
    float l_dot_h = clamp(dot(l, h), 0.0, 1.0);
    vec3 specular = distribution_ggx(n_dot_h, roughness) * visibility_smith(n_dot_v, n_dot_l, roughness) *
                    fresnel_schlick(f0, l_dot_h);
    return (diffuse_color / PI + specular) * n_dot_l;
}

void main() {
    uint flags = (MATERIAL_SWITCHES & 0x80u) != 0u ? (MATERIAL_SWITCHES & 0x3fu) : material.flags.x;
    vec4 base = material.base_color * texture(base_color_texture, in_uv);
    vec3 color;
    if ((flags & MATERIAL_UNLIT) != 0u) {
        color = base.rgb + material.emissive.rgb;
    } else {
        vec3 n = length(in_world_normal) > 1e-6 ? normalize(in_world_normal) : vec3(0.0, 1.0, 0.0);
        if ((flags & MATERIAL_DOUBLE_SIDED) != 0u && !gl_FrontFacing) n = -n;
        vec3 geometric_normal = n;
        if ((flags & MATERIAL_NORMAL_MAP) != 0u && length(in_world_tangent.xyz) > 1e-6) {
            vec3 t = normalize(in_world_tangent.xyz - n * dot(n, in_world_tangent.xyz));
            vec3 b = cross(n, t) * (in_world_tangent.w < 0.0 ? -1.0 : 1.0);
            vec3 m = texture(normal_map_texture, in_uv).rgb * 2.0 - 1.0;
            n = normalize(mat3(t, b, n) * m);
        }
        vec3 v = normalize(view.camera_position.xyz - in_world_position);
        float roughness = clamp(material.params.x * material.params.x, 0.002, 1.0);
        float metallic = material.params.y;
        float reflectance = material.params.z;
        vec3 diffuse_color = base.rgb * (1.0 - metallic);
        vec3 f0 = vec3(0.16 * reflectance * reflectance * (1.0 - metallic)) + base.rgb * metallic;

        color = view.ambient.rgb * (diffuse_color + f0 * 0.25);
        for (uint i = 0u; i < view.counts.x && i < 4u; ++i) {
            DirectionalLightData light = view.directional_lights[i];
            float lit = (in_instance_flags & INSTANCE_NO_SHADOW_RECEIVER) != 0u
                            ? 1.0
                            : directional_shadow(i, in_world_position, geometric_normal);
            color += shade(n, v, -light.direction.xyz, diffuse_color, f0, roughness) * light.color.rgb * lit;
        }
        for (uint i = 0u; i < view.counts.y && i < 8u; ++i) {
            PointLightData light = view.point_lights[i];
            vec3 to_light = light.position_range.xyz - in_world_position;
            float d2 = max(dot(to_light, to_light), 1e-4);
            float range = max(light.position_range.w, 1e-4);
            float f = d2 / (range * range);
            float window = clamp(1.0 - f * f, 0.0, 1.0);
            float attenuation = window * window / d2;
            // Out of its range a light adds nothing. A loop, not a branch: a block of pixels all out of
            // range skips the shading, which the software rasteriser would otherwise run for every pixel.
            for (int k = 0; k < (window > 0.0 ? 1 : 0); ++k)
                color += shade(n, v, to_light * inversesqrt(d2), diffuse_color, f0, roughness) * light.color.rgb * attenuation;
        }
        color += material.emissive.rgb;
    }

    if ((flags & MATERIAL_FOG) != 0u && view.fog_params.z > 0.0) {
        vec3 to_fragment = in_world_position - view.camera_position.xyz;
        float distance = length(to_fragment);
        float start = view.fog_params.x, end = view.fog_params.y;
        float visibility = end > start ? clamp((end - distance) / (end - start), 0.0, 1.0) : (distance < start ? 1.0 : 0.0);
        vec3 fog = view.fog_color.rgb;
        if (any(greaterThan(view.fog_light_color.rgb, vec3(0.0)))) {
            vec3 v = distance > 1e-6 ? to_fragment / distance : vec3(0.0, 0.0, -1.0);
            for (uint i = 0u; i < view.counts.x && i < 4u; ++i) {
                float facing = max(dot(v, -view.directional_lights[i].direction.xyz), 0.0);
                fog += view.fog_light_color.rgb * pow(facing, view.fog_light_color.w);
            }
        }
        color = mix(color, fog, (1.0 - visibility) * view.fog_color.a);
    }

    if ((flags & MATERIAL_ADD) != 0u) out_color = vec4(color * base.a, 0.0);
    else if ((flags & MATERIAL_BLEND) != 0u) out_color = vec4(color, base.a);
    else out_color = vec4(color, 1.0);
}
