#version 460
#extension GL_GOOGLE_include_directive : require
#include "view.glsl"

layout(location = 0) in vec3 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_tangent;
layout(location = 4) in uvec4 in_joints;
layout(location = 5) in vec4 in_weights;

layout(location = 0) out vec3 out_world_position;
layout(location = 1) out vec3 out_world_normal;
layout(location = 2) out vec2 out_uv;
layout(location = 3) out vec4 out_world_tangent;
layout(location = 4) flat out uint out_instance_flags;

void main() {
    InstanceData instance = instances[gl_InstanceIndex];
    vec3 position = in_position, normal = in_normal, tangent = in_tangent.xyz;
    if (instance.skin.y > 0u) {
        // Indices past the skin's joints read its last one rather than another draw's.
        uint last = instance.skin.y - 1u;
        mat4 skin = in_weights.x * joint_matrices[instance.skin.x + min(in_joints.x, last)] +
                    in_weights.y * joint_matrices[instance.skin.x + min(in_joints.y, last)] +
                    in_weights.z * joint_matrices[instance.skin.x + min(in_joints.z, last)] +
                    in_weights.w * joint_matrices[instance.skin.x + min(in_joints.w, last)];
        position = (skin * vec4(in_position, 1.0)).xyz;
        normal = mat3(skin) * in_normal;
        tangent = mat3(skin) * in_tangent.xyz;
    }
    vec4 world = instance.model * vec4(position, 1.0);
    out_world_position = world.xyz;
    out_world_normal = mat3(instance.normal) * normal;
    out_world_tangent = vec4(mat3(instance.model) * tangent, in_tangent.w);
    out_uv = in_uv;
    out_instance_flags = instance.skin.z;
    gl_Position = view.view_proj * world;
}
