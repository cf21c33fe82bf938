#pragma once
// CPU-side meshes. The renderer uploads a mesh when it is added to its store
// and again whenever the entry changes. Once uploaded, a mesh's vertex data
// goes unless it asks to keep it (`CpuCopy::Keep`); its bounds stay.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class PrimitiveTopology : std::uint8_t { TriangleList, LineList };

// Whether an asset's CPU data outlives its upload.
enum class CpuCopy : std::uint8_t {
    Release,  // dropped once the GPU has it: nothing reads it again
    Keep,     // read or rewritten in place later (run-time textures, meshes picked by their triangles)
};

// The box around a mesh's positions, in its own space.
struct MeshBounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    friend bool operator==(const MeshBounds&, const MeshBounds&) = default;
};

struct Mesh {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // empty or one per position
    std::vector<glm::vec2> uvs;       // empty or one per position
    std::vector<glm::vec4> tangents;  // empty or one per position (w: handedness)
    std::vector<std::uint32_t> indices;  // empty: drawn in vertex order
    // Skinning: empty, or one per position; indices into the drawing skin's joints, weights summing to 1.
    std::vector<glm::uvec4> joint_indices;
    std::vector<glm::vec4> joint_weights;
    CpuCopy cpu_copy = CpuCopy::Release;
    // Worked out by the engine when the mesh is added or changed (and kept
    // when the vertices go); nothing for a mesh without positions.
    std::optional<MeshBounds> bounds;

    std::size_t vertex_count() const { return positions.size(); }
};

// Box of the points; an empty span gives the zero box.
MeshBounds compute_mesh_bounds(std::span<const glm::vec3> positions);

// Frees the vertex data, keeping the bounds (worked out first if missing); a
// skinned mesh keeps its positions, indices and joints, which picking poses.
void release_mesh_cpu_copy(Mesh& mesh);

// Empty string when the mesh can be drawn; otherwise what is wrong with it.
std::string validate_mesh(const Mesh& mesh);

// Per-vertex tangents from positions, normals and uvs (triangle lists).
// Leaves the mesh alone and returns false when it lacks any of them.
bool generate_tangents(Mesh& mesh);

// Rewrites uvs to planar world-scale ones: each face takes the two axes it
// spans, divided by `world_per_uv`.
void set_planar_uvs(Mesh& mesh, float world_per_uv);

// Shapes, centred on the origin.
Mesh rectangle_mesh(float half_width, float half_height);  // XY plane, facing +Z
Mesh plane_mesh(float half_width, float half_depth);       // XZ plane, facing +Y
Mesh disc_mesh(float radius, std::uint32_t segments);      // triangle fan, XY, facing +Z
Mesh cuboid_mesh(float half_x, float half_y, float half_z);  // 24 vertices, 36 indices
// Ring in the XZ plane.
Mesh torus_mesh(float minor_radius, float major_radius, std::uint32_t minor_segments, std::uint32_t major_segments);
// Returns an empty mesh when `subdivisions` is above 80 (the index type
// would overflow long before memory gives up).
Mesh icosphere_mesh(float radius, std::uint32_t subdivisions);
// Capped, on the Y axis.
Mesh cylinder_mesh(float radius, float height, std::uint32_t resolution, std::uint32_t segments);
// Tip towards +Y, centred half-way up, with a base cap.
Mesh cone_mesh(float radius, float height, std::uint32_t resolution);
// Capped, on the Y axis.
Mesh conical_frustum_mesh(float radius_top, float radius_bottom, float height, std::uint32_t resolution);
// Two vertices per segment, positions only, no indices.
Mesh line_list_mesh(const std::vector<std::pair<glm::vec3, glm::vec3>>& segments);

}  // namespace engine
