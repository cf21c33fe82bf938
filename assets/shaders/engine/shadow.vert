#version 460
// Depth only: a caster as the cascade's light box sees it. Set 0 is the view set (bindings as in view.glsl).
layout(location = 0) in vec3 in_position;
layout(location = 4) in uvec4 in_joints;
layout(location = 5) in vec4 in_weights;

struct InstanceData {
    mat4 model;
    mat4 normal;
    uvec4 skin;  // x: first joint matrix, y: joint count (0: not skinned)
};

layout(set = 0, binding = 1, std430) readonly buffer Instances {
    InstanceData instances[];
};

layout(set = 0, binding = 2, std430) readonly buffer Joints {
    mat4 joint_matrices[];
};

layout(push_constant, std430) uniform Cascade {
    mat4 light_view_proj;
} cascade;

void main() {
    InstanceData instance = instances[gl_InstanceIndex];
    vec3 position = in_position;
    if (instance.skin.y > 0u) {
        uint last = instance.skin.y - 1u;
        mat4 skin = in_weights.x * joint_matrices[instance.skin.x + min(in_joints.x, last)] +
                    in_weights.y * joint_matrices[instance.skin.x + min(in_joints.y, last)] +
                    in_weights.z * joint_matrices[instance.skin.x + min(in_joints.z, last)] +
                    in_weights.w * joint_matrices[instance.skin.x + min(in_joints.w, last)];
        position = (skin * vec4(in_position, 1.0)).xyz;
    }
    gl_Position = cascade.light_view_proj * (instance.model * vec4(position, 1.0));
}
