// Inputs of a custom mesh material's fragment stage. The material's own uniform, when it has one, is
// declared by the shader at set 1, binding 0, as one 16-byte block.
#include "view.glsl"

layout(location = 0) in vec3 in_world_position;
layout(location = 1) in vec3 in_world_normal;
layout(location = 2) in vec2 in_uv;
layout(location = 3) in vec4 in_world_tangent;
layout(location = 4) flat in uint in_instance_flags;

layout(location = 0) out vec4 out_color;  // linear, straight alpha (premultiplied for a premultiplied blend)

vec3 world_position() { return in_world_position; }
vec3 world_normal() { return in_world_normal; }
vec2 mesh_uv() { return in_uv; }
vec3 camera_world_position() { return view.camera_position.xyz; }
float global_time() { return view.fog_params.w; }
