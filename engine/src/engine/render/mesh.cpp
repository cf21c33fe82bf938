/*
 * Builds meshes for simple shapes and prepares any mesh for use: checking it, deriving tangents,
 * planar uvs and bounds, and dropping its CPU data. The surface builders add each vertex through
 * push, which keeps positions, normals and uvs equal in length, so next_index can name the vertex
 * about to be added. With positive sizes their triangles run counter-clockwise seen from the side
 * the normal points to. Shapes with too few segments come back as an empty mesh. Tangents depend
 * on uvs and normals, so they have to be generated after both are final.
 */
#include "engine/render/mesh.hpp"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

// Returns an empty string for a valid mesh, else the first problem found. Normals, uvs, tangents
// and joints may be absent, but if present need one entry per position. A mesh with no elements
// passes.
std::string validate_mesh(const Mesh& mesh) {
    const std::size_t n = mesh.positions.size();
    if (!mesh.normals.empty() && mesh.normals.size() != n) return "normal count differs from position count";
    if (!mesh.uvs.empty() && mesh.uvs.size() != n) return "uv count differs from position count";
    if (!mesh.tangents.empty() && mesh.tangents.size() != n) return "tangent count differs from position count";
    // Compared with each other first, so the next check on the indices covers the weights too.
    if (mesh.joint_indices.size() != mesh.joint_weights.size()) return "joint indices and weights differ in count";
    if (!mesh.joint_indices.empty() && mesh.joint_indices.size() != n) return "joint count differs from position count";
    const std::size_t per = mesh.topology == PrimitiveTopology::TriangleList ? 3 : 2;
    const std::size_t count = mesh.indices.empty() ? n : mesh.indices.size();
    if (count % per != 0) return "element count is not a whole number of primitives";
    for (std::uint32_t index : mesh.indices)
        if (index >= n) return "index " + std::to_string(index) + " out of range";
    return {};
}

// Sums each triangle's tangent and bitangent into its three vertices, then makes one unit tangent
// per vertex at right angles to the normal. Returns false and leaves the mesh untouched if it
// isn't a triangle list with matching normals and uvs. Indices are not checked here, so they must
// already be in range.
bool generate_tangents(Mesh& mesh) {
    const std::size_t n = mesh.positions.size();
    if (mesh.topology != PrimitiveTopology::TriangleList || n == 0 || mesh.normals.size() != n || mesh.uvs.size() != n)
        return false;
    std::vector<glm::vec3> tan(n, glm::vec3(0)), bitan(n, glm::vec3(0));
    const std::size_t count = mesh.indices.empty() ? n : mesh.indices.size();
    auto index = [&](std::size_t i) { return mesh.indices.empty() ? static_cast<std::uint32_t>(i) : mesh.indices[i]; };
    for (std::size_t t = 0; t + 2 < count; t += 3) {
        const std::uint32_t a = index(t), b = index(t + 1), c = index(t + 2);
        const glm::vec3 e1 = mesh.positions[b] - mesh.positions[a], e2 = mesh.positions[c] - mesh.positions[a];
        const glm::vec2 d1 = mesh.uvs[b] - mesh.uvs[a], d2 = mesh.uvs[c] - mesh.uvs[a];
        // Twice the signed area of the triangle in uv space. Near zero the uvs fall on a line and
        // give no direction, and the division below would blow up.
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-12f) continue;
        const float r = 1.0f / det;
        // Solves e1 = d1.x * T + d1.y * B and e2 = d2.x * T + d2.y * B for T and B. With e1 =
        // (2,0,0), e2 = (2,2,0), d1 = (1,0), d2 = (1,-1), det is -1, T is (2,0,0) and B is
        // (0,-2,0).
        const glm::vec3 t3 = (e1 * d2.y - e2 * d1.y) * r;
        const glm::vec3 b3 = (e2 * d1.x - e1 * d2.x) * r;
        for (std::uint32_t v : {a, b, c}) {
            tan[v] += t3;
            bitan[v] += b3;
        }
    }
    mesh.tangents.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 normal = mesh.normals[i];
        // Takes out the part along the normal, which works fully only for unit normals.
        glm::vec3 t = tan[i] - normal * glm::dot(normal, tan[i]);
        // A squared length, so this catches vertices used by no triangle and sums that cancel out.
        if (glm::dot(t, t) < 1e-20f) {
            // Any direction across the normal will do where the uvs say nothing.
            t = std::abs(normal.x) < 0.9f ? glm::cross(normal, glm::vec3(1, 0, 0)) : glm::cross(normal, glm::vec3(0, 1, 0));
        }
        t = glm::normalize(t);
        // w records whether the uvs are mirrored. In the example above, with normal (0,0,1),
        // cross(normal, t) is (0,1,0) while B points down, so w is -1.
        const float w = glm::dot(glm::cross(normal, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
        mesh.tangents[i] = glm::vec4(t, w);
    }
    return true;
}

// Projects each vertex along the axis its normal leans to most, replacing any uvs there were. Does
// nothing without a normal per position or at a zero scale. With world_per_uv 2, a point (5,0,3)
// facing up gets uv (2.5, 1.5).
void set_planar_uvs(Mesh& mesh, float world_per_uv) {
    if (mesh.normals.size() != mesh.positions.size() || world_per_uv == 0.0f) return;
    mesh.uvs.resize(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const glm::vec3 p = mesh.positions[i] / world_per_uv;
        const glm::vec3 a = glm::abs(mesh.normals[i]);
        // Ties go to x, then to y, so a normal at exactly 45 degrees still picks one projection.
        if (a.x >= a.y && a.x >= a.z) mesh.uvs[i] = {p.z, p.y};
        else if (a.y >= a.z) mesh.uvs[i] = {p.x, p.z};
        else mesh.uvs[i] = {p.x, p.y};
    }
}

namespace {

constexpr float tau = glm::two_pi<float>();

void push(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

std::uint32_t next_index(const Mesh& m) { return static_cast<std::uint32_t>(m.positions.size()); }

// Corners must go round the quad in order; the two triangles share the a-c diagonal.
void quad_indices(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A flat disc of `resolution` segments at height y; `up` chooses the facing.
void add_cap(Mesh& m, float radius, float y, std::uint32_t resolution, bool up) {
    // Taken before the push, so the rim starts at centre + 1.
    const std::uint32_t centre = next_index(m);
    const glm::vec3 normal(0, up ? 1 : -1, 0);
    push(m, {0, y, 0}, normal, {0.5f, 0.5f});
    // One more rim vertex than segments: the last repeats the first, so the final triangle needs
    // no wrap. For resolution 4 with centre 0 the rim is 1 to 5.
    for (std::uint32_t i = 0; i <= resolution; ++i) {
        const float theta = tau * float(i) / float(resolution);
        const float c = std::cos(theta), s = std::sin(theta);
        push(m, {radius * c, y, radius * s}, normal, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
    }
    for (std::uint32_t i = 0; i < resolution; ++i) {
        // The angle runs from +X to +Z, clockwise seen from above, so the upward cap swaps its rim
        // vertices.
        if (up) m.indices.insert(m.indices.end(), {centre, centre + 2 + i, centre + 1 + i});
        else m.indices.insert(m.indices.end(), {centre, centre + 1 + i, centre + 2 + i});
    }
}

}  // namespace

// Takes half extents. v is 1 at the bottom and 0 at the top, matching images stored with rows from
// the top.
Mesh rectangle_mesh(float hx, float hy) {
    Mesh m;
    const glm::vec3 n(0, 0, 1);
    push(m, {-hx, -hy, 0}, n, {0, 1});
    push(m, {hx, -hy, 0}, n, {1, 1});
    push(m, {hx, hy, 0}, n, {1, 0});
    push(m, {-hx, hy, 0}, n, {0, 0});
    quad_indices(m, 0, 1, 2, 3);
    return m;
}

Mesh plane_mesh(float hx, float hz) {
    Mesh m;
    const glm::vec3 n(0, 1, 0);
    push(m, {-hx, 0, hz}, n, {0, 1});
    push(m, {hx, 0, hz}, n, {1, 1});
    push(m, {hx, 0, -hz}, n, {1, 0});
    push(m, {-hx, 0, -hz}, n, {0, 0});
    quad_indices(m, 0, 1, 2, 3);
    return m;
}

Mesh disc_mesh(float radius, std::uint32_t segments) {
    Mesh m;
    if (segments < 3) return m;
    const glm::vec3 n(0, 0, 1);
    push(m, {0, 0, 0}, n, {0.5f, 0.5f});
    for (std::uint32_t i = 0; i < segments; ++i) {
        const float theta = tau * float(i) / float(segments);
        const float c = std::cos(theta), s = std::sin(theta);
        push(m, {radius * c, radius * s, 0}, n, {0.5f + 0.5f * c, 0.5f - 0.5f * s});
    }
    // The modulo closes the fan on the first rim vertex: with 4 segments the last triangle is {0,
    // 4, 1}.
    for (std::uint32_t i = 1; i <= segments; ++i) m.indices.insert(m.indices.end(), {0u, i, i % segments + 1});
    return m;
}

// Each face gets four vertices of its own, 24 in all, because corners shared between faces could
// not hold a flat normal for each.
Mesh cuboid_mesh(float hx, float hy, float hz) {
    Mesh m;
    struct Face {
        glm::vec3 n, u, v;  // u x v == n
    };
    const std::array<Face, 6> faces{{
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    }};
    // n plus or minus u and v is a corner of the cube from -1 to 1, which this scales. The +X
    // face's first corner is (1,-1,1) * half.
    const glm::vec3 half(hx, hy, hz);
    for (const Face& f : faces) {
        const std::uint32_t base = next_index(m);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            push(m, (f.n + c[0] * f.u + c[1] * f.v) * half, f.n, {(c[0] + 1) * 0.5f, 1.0f - (c[1] + 1) * 0.5f});
        quad_indices(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// The tube radius comes before the ring radius. Both loops run one step past the last segment, so
// vertices on the seams are doubled and uvs can reach 1 there instead of jumping back to 0.
Mesh torus_mesh(float minor, float major, std::uint32_t minor_segments, std::uint32_t major_segments) {
    Mesh m;
    if (minor_segments < 3 || major_segments < 3) return m;
    const std::uint32_t row = minor_segments + 1;
    for (std::uint32_t i = 0; i <= major_segments; ++i) {
        const float theta = tau * float(i) / float(major_segments);
        const glm::vec3 centre(major * std::cos(theta), 0, major * std::sin(theta));
        for (std::uint32_t j = 0; j <= minor_segments; ++j) {
            const float phi = tau * float(j) / float(minor_segments);
            const glm::vec3 n(std::cos(theta) * std::cos(phi), std::sin(phi), std::sin(theta) * std::cos(phi));
            push(m, centre + minor * n, n, {float(i) / float(major_segments), float(j) / float(minor_segments)});
        }
    }
    for (std::uint32_t i = 0; i < major_segments; ++i)
        for (std::uint32_t j = 0; j < minor_segments; ++j) {
            // With 3 minor segments a row is 4 vertices; i = 1, j = 2 gives a = 6 and the quad 6,
            // 7, 11, 10.
            const std::uint32_t a = i * row + j;
            quad_indices(m, a, a + 1, a + row + 1, a + row);
        }
    return m;
}

// Divides each face of an icosahedron into a triangular grid and pushes the points out to the
// sphere. Faces don't share vertices, so those along edges are repeated.
Mesh icosphere_mesh(float radius, std::uint32_t subdivisions) {
    Mesh m;
    // Limits the mesh to 20 * 82 * 83 / 2 = 68,060 vertices.
    if (subdivisions > 80) return m;
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const std::array<glm::vec3, 12> v{{{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                       {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                       {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}}};
    const std::array<std::array<int, 3>, 20> faces{{{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                                    {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                    {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                                    {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}}};
    // Each face gives k * k triangles, so 0 subdivisions leaves the plain 20 faces.
    const std::uint32_t k = subdivisions + 1;  // segments per edge
    for (const auto& f : faces) {
        const glm::vec3 a = v[f[0]], b = v[f[1]], c = v[f[2]];
        const std::uint32_t base = next_index(m);
        // Row r holds k - r + 1 points going from the a-c edge towards b.
        for (std::uint32_t r = 0; r <= k; ++r)
            for (std::uint32_t s = 0; s <= k - r; ++s) {
                // Lies on the flat face; normalizing it gives both the normal and, times the
                // radius, the position.
                const glm::vec3 p = a + (b - a) * (float(s) / float(k)) + (c - a) * (float(r) / float(k));
                const glm::vec3 n = glm::normalize(p);
                // Rounding can leave n.y just outside -1 to 1, where acos gives NaN.
                const glm::vec2 uv(std::atan2(n.z, n.x) / tau + 0.5f, std::acos(std::clamp(n.y, -1.0f, 1.0f)) / glm::pi<float>());
                push(m, n * radius, n, uv);
            }
        // For k = 2 the rows hold 3, 2 and 1 points and start at 0, 3 and 5. At r = 0 the unsigned
        // r - 1 wraps, but is multiplied by 0.
        auto at = [&](std::uint32_t r, std::uint32_t s) {
            // Points before row r: sum of (k + 1 - i) for i < r.
            return base + r * (k + 1) - r * (r - 1) / 2 + s;
        };
        for (std::uint32_t r = 0; r < k; ++r)
            for (std::uint32_t s = 0; s < k - r; ++s) {
                m.indices.insert(m.indices.end(), {at(r, s), at(r, s + 1), at(r + 1, s)});
                // Fills the gap between two upright triangles, which the last one in a row doesn't
                // have. For k = 2, row 0 gives (0,1,3), (1,4,3) and (1,2,4).
                if (s + 1 < k - r) m.indices.insert(m.indices.end(), {at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
            }
    }
    return m;
}

Mesh cylinder_mesh(float radius, float height, std::uint32_t resolution, std::uint32_t segments) {
    Mesh m;
    if (resolution < 3 || segments < 1) return m;
    const std::uint32_t row = resolution + 1;
    for (std::uint32_t s = 0; s <= segments; ++s) {
        const float y = -height / 2 + height * float(s) / float(segments);
        for (std::uint32_t i = 0; i <= resolution; ++i) {
            const float theta = tau * float(i) / float(resolution);
            const glm::vec3 n(std::cos(theta), 0, std::sin(theta));
            push(m, {radius * n.x, y, radius * n.z}, n, {float(i) / float(resolution), 1.0f - float(s) / float(segments)});
        }
    }
    for (std::uint32_t s = 0; s < segments; ++s)
        for (std::uint32_t i = 0; i < resolution; ++i) {
            const std::uint32_t a = s * row + i;
            // Rows are stacked upwards here, so going up first keeps the outside
            // counter-clockwise.
            quad_indices(m, a, a + row, a + row + 1, a + 1);
        }
    // The caps bring their own rim vertices, as their normals point along the axis and the side's
    // point outwards.
    add_cap(m, radius, height / 2, resolution, true);
    add_cap(m, radius, -height / 2, resolution, false);
    return m;
}

Mesh cone_mesh(float radius, float height, std::uint32_t resolution) {
    Mesh m;
    if (resolution < 3) return m;
    for (std::uint32_t i = 0; i <= resolution; ++i) {
        const float theta = tau * float(i) / float(resolution);
        const float c = std::cos(theta), s = std::sin(theta);
        // At right angles to the slope: radius 3 and height 4 give (0.8, 0.6, 0) at angle 0.
        const glm::vec3 n = glm::normalize(glm::vec3(c * height, radius, s * height));
        push(m, {radius * c, -height / 2, radius * s}, n, {float(i) / float(resolution), 1});
        // The tip is repeated for each step so that it can carry that step's normal and u.
        push(m, {0, height / 2, 0}, n, {float(i) / float(resolution), 0});
    }
    for (std::uint32_t i = 0; i < resolution; ++i) {
        const std::uint32_t b = 2 * i;
        m.indices.insert(m.indices.end(), {b, b + 1, b + 2});
    }
    add_cap(m, radius, -height / 2, resolution, false);
    return m;
}

Mesh conical_frustum_mesh(float radius_top, float radius_bottom, float height, std::uint32_t resolution) {
    Mesh m;
    if (resolution < 3) return m;
    for (std::uint32_t i = 0; i <= resolution; ++i) {
        const float theta = tau * float(i) / float(resolution);
        const float c = std::cos(theta), s = std::sin(theta);
        // The difference in radii tilts the normal: up when the bottom is wider, level when both
        // are equal, down when the top is wider.
        const glm::vec3 n = glm::normalize(glm::vec3(c * height, radius_bottom - radius_top, s * height));
        push(m, {radius_bottom * c, -height / 2, radius_bottom * s}, n, {float(i) / float(resolution), 1});
        push(m, {radius_top * c, height / 2, radius_top * s}, n, {float(i) / float(resolution), 0});
    }
    for (std::uint32_t i = 0; i < resolution; ++i) {
        const std::uint32_t b = 2 * i;
        // Vertices alternate bottom and top, so going round the quad means b + 3 before b + 2.
        quad_indices(m, b, b + 1, b + 3, b + 2);
    }
    add_cap(m, radius_top, height / 2, resolution, true);
    add_cap(m, radius_bottom, -height / 2, resolution, false);
    return m;
}

// Each pair becomes two consecutive positions; no indices are needed, and no normals or uvs are
// written.
Mesh line_list_mesh(const std::vector<std::pair<glm::vec3, glm::vec3>>& segments) {
    Mesh m;
    m.topology = PrimitiveTopology::LineList;
    for (const auto& [a, b] : segments) {
        m.positions.push_back(a);
        m.positions.push_back(b);
    }
    return m;
}

}  // namespace engine

namespace engine {

MeshBounds compute_mesh_bounds(std::span<const glm::vec3> positions) {
    if (positions.empty()) return {};
    // Starts from a real point, not zero, so the box doesn't stretch to the origin. Without
    // positions the default bounds are returned.
    MeshBounds bounds{positions.front(), positions.front()};
    for (const glm::vec3& p : positions) {
        bounds.min = glm::min(bounds.min, p);
        bounds.max = glm::max(bounds.max, p);
    }
    return bounds;
}

void release_mesh_cpu_copy(Mesh& mesh) {
    // Has to come before the positions go, as the bounds can't be worked out afterwards. Bounds
    // already set are kept, so a second call does no harm to them.
    if (!mesh.bounds && !mesh.positions.empty()) mesh.bounds = compute_mesh_bounds(mesh.positions);
    // Swapped out, not cleared: clear() would keep the capacity.
    std::vector<glm::vec3>().swap(mesh.normals);
    std::vector<glm::vec2>().swap(mesh.uvs);
    std::vector<glm::vec4>().swap(mesh.tangents);
    // A skinned figure is picked where it is drawn, which only its posed
    // triangles tell: it keeps them.
    if (!mesh.joint_indices.empty()) return;
    std::vector<glm::vec3>().swap(mesh.positions);
    std::vector<std::uint32_t>().swap(mesh.indices);
    std::vector<glm::uvec4>().swap(mesh.joint_indices);
    std::vector<glm::vec4>().swap(mesh.joint_weights);
}

}  // namespace engine
