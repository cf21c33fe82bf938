/*
 * Checks the mesh makers and helpers on the CPU alone, with no device involved. Shapes are
 * generated and measured against the geometry they should have: winding, unit normals, counts and
 * distances from their centre or axis. validate_mesh is both under test and a tool here, since it
 * returns an empty string for a valid mesh and a description of the fault otherwise, and the
 * winding check relies on it before following indices. Makers given unusable arguments are
 * expected to return a mesh without positions, while generate_tangents reports refusal by
 * returning false.
 */
#include "engine/render/mesh.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// Every triangle must wind counter-clockwise around its vertices' normals,
// or back-face culling eats the front of the shape.
void expect_outward_winding(const Mesh& mesh, const char* name) {
    // This comes first because the loop below uses the indices unchecked. A failed ASSERT leaves
    // only this helper, so the caller still goes on to the next shape.
    ASSERT_TRUE(validate_mesh(mesh).empty()) << name << ": " << validate_mesh(mesh);
    int wrong = 0, degenerate = 0;
    // Adding 2 to t, rather than subtracting it from the unsigned size, keeps an empty index list
    // from wrapping round to a huge bound.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const auto a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        // The cross product of two edges points to the side from which the triangle looks
        // counter-clockwise, and its length is twice the triangle's area.
        const glm::vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        // A triangle with almost no area has no usable direction, so it is counted apart instead
        // of being judged by rounding noise.
        if (glm::length(face) < 1e-9f) {
            ++degenerate;
            continue;
        }
        // Only the sign of the dot product matters, so the sum needs no normalising. Using all
        // three normals gives the general direction on curved shapes, where they differ.
        const glm::vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
        if (glm::dot(face, normal) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << name;
    // Some collapsed triangles are tolerated, but not a shape made of nothing else. The strict
    // comparison also fails a mesh with no triangles, as 0 is not less than 0.
    EXPECT_LT(degenerate, int(mesh.indices.size() / 3)) << name;
    for (const glm::vec3& n : mesh.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << name;
}

TEST(Shapes, WindOutwardAndHaveUnitNormals) {
    const std::pair<const char*, Mesh> shapes[] = {
        {"rectangle", rectangle_mesh(0.5f, 0.1f)},
        {"plane", plane_mesh(16, 16)},
        {"disc", disc_mesh(0.42f, 32)},
        {"cuboid", cuboid_mesh(0.5f, 1.0f, 2.0f)},
        {"torus", torus_mesh(0.035f, 0.965f, 24, 32)},
        {"icosphere 0", icosphere_mesh(0.5f, 0)},
        {"icosphere 5", icosphere_mesh(0.12f, 5)},
        {"cylinder", cylinder_mesh(0.35f, 1.0f, 32, 1)},
        {"cylinder rows", cylinder_mesh(60.0f, 0.2f, 32, 3)},
        {"cone", cone_mesh(0.12f, 0.7f, 32)},
        {"frustum", conical_frustum_mesh(0.75f, 0.25f, 0.6f, 32)},
    };
    for (const auto& [name, mesh] : shapes) expect_outward_winding(mesh, name);
}

TEST(Shapes, SizesAndCounts) {
    const Mesh cube = cuboid_mesh(0.5f, 0.5f, 0.5f);
    // Each of the 6 faces has its own 4 vertices, because a corner needs a different normal for
    // each face it belongs to: 6 * 4 = 24. Two triangles a face give 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(cube.vertex_count(), 24u);
    EXPECT_EQ(cube.indices.size(), 36u);
    // The arguments are half sizes, so a vertex on the surface has 0.5 as its largest absolute
    // coordinate and the cube's sides are 1 long.
    for (const glm::vec3& p : cube.positions) EXPECT_FLOAT_EQ(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 0.5f);

    const Mesh disc = disc_mesh(0.25f, 32);
    EXPECT_EQ(disc.indices.size(), 32u * 3);
    // Starts at 1 because vertex 0 is not held to the rim radius.
    for (std::size_t i = 1; i < disc.positions.size(); ++i) EXPECT_NEAR(glm::length(disc.positions[i]), 0.25f, 1e-6f);

    const Mesh sphere = icosphere_mesh(0.5f, 3);
    for (const glm::vec3& p : sphere.positions) EXPECT_NEAR(glm::length(p), 0.5f, 1e-5f);
    // Too high a subdivision count is refused with an empty mesh.
    EXPECT_TRUE(icosphere_mesh(1.0f, 81).positions.empty());

    const Mesh cone = cone_mesh(0.12f, 0.7f, 32);
    float top = -1e9f, bottom = 1e9f;
    for (const glm::vec3& p : cone.positions) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    EXPECT_FLOAT_EQ(top, 0.35f);  // tip up, centred half-way
    EXPECT_FLOAT_EQ(bottom, -0.35f);

    const Mesh torus = torus_mesh(0.37f, 0.41f, 24, 32);
    for (const glm::vec3& p : torus.positions) {
        // The distance from the Y axis less 0.41 is how far the vertex lies from the circle at the
        // tube's centre, measured sideways. Combined with its height this gives the tube radius:
        // at (0.78, 0, 0), ring is 0.37 and y adds nothing.
        const float ring = std::sqrt(p.x * p.x + p.z * p.z) - 0.41f;
        EXPECT_NEAR(std::sqrt(ring * ring + p.y * p.y), 0.37f, 1e-5f);
    }

    // Two sides enclose no area, so both makers refuse them.
    EXPECT_TRUE(disc_mesh(1, 2).positions.empty());
    EXPECT_TRUE(cylinder_mesh(1, 1, 2, 1).positions.empty());
}

TEST(Shapes, LineListHasTwoVerticesPerSegmentAndNoIndices) {
    const Mesh lines = line_list_mesh({{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {0, 1, 1}}});
    EXPECT_EQ(lines.topology, PrimitiveTopology::LineList);
    EXPECT_EQ(lines.positions.size(), 4u);
    EXPECT_TRUE(lines.indices.empty());
    EXPECT_TRUE(lines.normals.empty());
    EXPECT_TRUE(validate_mesh(lines).empty());
    const Mesh empty = line_list_mesh({});
    EXPECT_TRUE(empty.positions.empty());
    EXPECT_TRUE(validate_mesh(empty).empty());
}

TEST(Mesh, ValidationNamesTheFault) {
    struct Case {
        const char* name;
        std::function<void(Mesh&)> spoil;
        const char* expected;  // substring; empty: valid
    };
    // Each change is applied to a rectangle of 4 vertices and 6 indices. Index 4 is therefore the
    // first one out of range, and removing one index leaves 5, which is no multiple of 3.
    const Case cases[] = {
        {"untouched", [](Mesh&) {}, ""},
        {"short normals", [](Mesh& m) { m.normals.pop_back(); }, "normal"},
        {"long uvs", [](Mesh& m) { m.uvs.push_back({}); }, "uv"},
        {"tangent count", [](Mesh& m) { m.tangents.resize(1); }, "tangent"},
        {"index past the end", [](Mesh& m) { m.indices[4] = 4; }, "out of range"},
        {"skinned", [](Mesh& m) { m.joint_indices.resize(4), m.joint_weights.resize(4); }, ""},
        {"joints without weights", [](Mesh& m) { m.joint_indices.resize(4); }, "weights"},
        {"joints short of the vertices", [](Mesh& m) { m.joint_indices.resize(3), m.joint_weights.resize(3); }, "joint count"},
        {"partial triangle", [](Mesh& m) { m.indices.pop_back(); }, "whole number"},
        {"lines with odd vertex count",
         [](Mesh& m) {
             // Replaces the rectangle altogether. One segment has 2 positions, and the one added
             // below makes 3, which cannot be split into pairs.
             m = line_list_mesh({{{0, 0, 0}, {1, 0, 0}}});
             m.positions.push_back({});
         },
         "whole number"},
    };
    for (const Case& c : cases) {
        Mesh mesh = rectangle_mesh(1, 1);
        c.spoil(mesh);
        const std::string problem = validate_mesh(mesh);
        // Valid cases need their own branch: searching for an empty string succeeds in any text,
        // so the find below would let a reported fault pass.
        if (std::string(c.expected).empty()) EXPECT_TRUE(problem.empty()) << c.name << ": " << problem;
        else EXPECT_NE(problem.find(c.expected), std::string::npos) << c.name << ": '" << problem << "'";
    }
}

TEST(Mesh, TangentsFollowTheUvsAndNeedThem) {
    Mesh quad = rectangle_mesh(1, 1);
    ASSERT_TRUE(generate_tangents(quad));
    ASSERT_EQ(quad.tangents.size(), 4u);
    for (const glm::vec4& t : quad.tangents) {
        // u grows along +X; v grows downwards, so the bitangent is -Y: handedness -1.
        EXPECT_NEAR(t.x, 1.0f, 1e-5f);
        EXPECT_NEAR(t.y, 0.0f, 1e-5f);
        // Handedness is a sign, so it is compared exactly. The normal +Z crossed with the tangent
        // +X gives +Y, and multiplying by -1 turns that into the expected -Y.
        EXPECT_EQ(t.w, -1.0f);
    }
    Mesh lines = line_list_mesh({{{0, 0, 0}, {1, 0, 0}}});
    EXPECT_FALSE(generate_tangents(lines));
    Mesh no_uvs = rectangle_mesh(1, 1);
    no_uvs.uvs.clear();
    // On refusal the mesh must also be left without tangents, not with a half-filled list.
    EXPECT_FALSE(generate_tangents(no_uvs));
    EXPECT_TRUE(no_uvs.tangents.empty());
}

TEST(Mesh, PlanarUvsScaleWithTheWorld) {
    Mesh box = cuboid_mesh(0.8f, 1.6f, 3.2f);
    set_planar_uvs(box, 1.6f);
    for (std::size_t i = 0; i < box.positions.size(); ++i) {
        const glm::vec3 p = box.positions[i] / 1.6f, n = box.normals[i];
        // The two axes that lie in the face give the UVs, picked by the one nonzero component of a
        // cuboid's normal. The Z faces here span x from -0.8 to 0.8 and y from -1.6 to 1.6, so
        // after dividing by 1.6 the texture repeats once across and twice up.
        const glm::vec2 expected = n.x != 0 ? glm::vec2(p.z, p.y) : n.y != 0 ? glm::vec2(p.x, p.z) : glm::vec2(p.x, p.y);
        EXPECT_FLOAT_EQ(box.uvs[i].x, expected.x);
        EXPECT_FLOAT_EQ(box.uvs[i].y, expected.y);
    }
}

}  // namespace
