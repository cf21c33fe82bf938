/*
 * Follows a pointer from screen to events: a camera and a viewport point give a world ray, the ray
 * is tested against triangles, boxes and placed bounds, and hits are sorted, cut down to a hover
 * list and compared with the earlier one. Each stage is fed hand-made input and checked on its
 * own, so no window or renderer is needed. Expected values are worked out from simple geometry,
 * and most checks allow a small rounding error.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/picking/picking.hpp"
#include "engine/picking/ray.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"

using namespace engine;

namespace {

void expect_vec3(glm::vec3 actual, glm::vec3 expected, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

TEST(PickingRay, PerspectiveRaysWhateverTheDepthConvention) {
    // Camera at (0, 0, 5) looking down -Z, 90 degrees vertical, square viewport.
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const glm::vec2 size{200, 200};
    // The same lens is built twice, by the engine and by GLM with depth 0 at the near plane and 1
    // at the far one. Both must give the same rays, so ray_from_camera cannot rely on which depth
    // value means near.
    const glm::mat4 ours = projection_matrix(PerspectiveProjection{glm::radians(90.0f), 0.1f, 100.0f}, size);
    const glm::mat4 plain = glm::perspectiveZO(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    for (const glm::mat4& projection : {ours, plain}) {
        const std::optional<Ray3d> centre = ray_from_camera(view, projection, size, {100, 100});
        ASSERT_TRUE(centre);
        expect_vec3(centre->direction, {0, 0, -1}, "centre direction");
        // The eye is at z = 5 and the near distance is 0.1, so the ray starts at 4.9 rather than
        // at the eye.
        EXPECT_NEAR(centre->origin.z, 4.9f, 1e-3f);  // on the near plane
        // Top-right corner: 45 degrees right and up; y grows downwards on screen.
        const std::optional<Ray3d> corner = ray_from_camera(view, projection, size, {200, 0});
        // x = 200 in a viewport 200 wide is exactly on the edge and still gives a ray; the
        // refusals below lie one pixel outside.
        ASSERT_TRUE(corner);
        expect_vec3(corner->direction, glm::normalize(glm::vec3(1, 1, -1)), "corner direction");
    }
    EXPECT_FALSE(ray_from_camera(view, ours, size, {-1, 50}));
    EXPECT_FALSE(ray_from_camera(view, ours, size, {50, 201}));
    // A viewport without area gives no ray, even for a point that lies on its only corner, since
    // there is no size to divide by.
    EXPECT_FALSE(ray_from_camera(view, ours, {0, 0}, {0, 0}));
}

TEST(PickingRay, OrthographicRaysAreParallel) {
    // The up vector is -Z because the camera looks straight down, where +Y would be parallel to
    // the view. The result places the camera in the world, so it is inverted below to serve as the
    // view matrix.
    const glm::mat4 world = look_at_world({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::fixed(20, 20);
    const glm::vec2 size{100, 100};
    const glm::mat4 projection = projection_matrix(ortho, size);
    const auto a = ray_from_camera(glm::inverse(world), projection, size, {50, 50});
    const auto b = ray_from_camera(glm::inverse(world), projection, size, {75, 50});
    ASSERT_TRUE(a && b);
    expect_vec3(a->direction, {0, -1, 0}, "a");
    expect_vec3(b->direction, {0, -1, 0}, "b");
    expect_vec3(b->origin - a->origin, {5, 0, 0}, "a quarter of the 20-unit width apart");
}

TEST(PickingRay, MeshHitsTheNearestTriangleInWorldSpace) {
    // Two quads facing +Z, at z = 0 and z = -1 (the second listed first).
    Mesh quads;
    quads.positions = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // Triangles 0 and 1 are the back quad, 2 and 3 the front one. A search that kept the first hit
    // instead of the nearest would report distance 11.
    quads.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    const Aabb bounds = aabb_of(quads.positions);
    const Ray3d down_z{{0.5f, 0.5f, 10}, {0, 0, -1}};

    const auto hit = ray_mesh(down_z, quads.positions, quads.indices, glm::mat4(1.0f), bounds);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10.0f, 1e-5f);
    // The point (0.5, 0.5) lies on the diagonal shared by both front triangles, so either 2 or 3
    // is a correct answer.
    EXPECT_GE(hit->triangle, 2u);
    expect_vec3(hit->normal, {0, 0, 1}, "normal faces the ray");

    // Moved by (0, 0, 2) and scaled by 3: the front quad is at z = 2 and spans +-3.
    const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), {0, 0, 2}), glm::vec3(3));
    // x = 2.5 misses the unscaled quads, which end at 1, but hits once they are three times as
    // wide. The distance must come back in world units, 10 - 2 = 8; in mesh space the same stretch
    // measures only 8 / 3. The bounds passed in stay those of the untransformed positions.
    const auto moved = ray_mesh(Ray3d{{2.5f, 0, 10}, {0, 0, -1}}, quads.positions, quads.indices, world, bounds);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->distance, 8.0f, 1e-4f);
    expect_vec3(moved->position, {2.5f, 0, 2}, "world hit point");

    // From behind: both faces count, the normal turns towards the ray.
    const auto behind = ray_mesh(Ray3d{{0, 0, -5}, {0, 0, 1}}, quads.positions, quads.indices, glm::mat4(1.0f), bounds);
    ASSERT_TRUE(behind);
    // From z = -5 the back quad at z = -1 is now the nearer one, 4 units away.
    EXPECT_NEAR(behind->distance, 4.0f, 1e-5f);
    expect_vec3(behind->normal, {0, 0, -1}, "back normal");

    struct Miss {
        const char* what;
        Ray3d ray;
        glm::mat4 world;
    };
    // The last case has a world matrix without an inverse, so the ray cannot be carried into mesh
    // space; the answer must still be a plain miss.
    const Miss misses[] = {
        {"beside the quads", {{1.5f, 0, 10}, {0, 0, -1}}, glm::mat4(1.0f)},
        {"pointing away", {{0, 0, 10}, {0, 0, 1}}, glm::mat4(1.0f)},
        {"parallel to the faces", {{-5, 0, 0.5f}, {1, 0, 0}}, glm::mat4(1.0f)},
        {"flattened to nothing", {{0, 0, 10}, {0, 0, -1}}, glm::scale(glm::mat4(1.0f), {0, 0, 0})},
    };
    for (const Miss& m : misses) EXPECT_FALSE(ray_mesh(m.ray, quads.positions, quads.indices, m.world, bounds)) << m.what;

    // Indices naming missing vertices are passed over, not read.
    const std::vector<std::uint32_t> broken = {0, 1, 99, 4, 5, 6};
    // The first triangle names vertex 99 of eight and is skipped. The second is whole and contains
    // (0.5, -0.5), so one bad triangle must not cost the mesh its other hits.
    EXPECT_TRUE(ray_mesh(Ray3d{{0.5f, -0.5f, 10}, {0, 0, -1}}, quads.positions, broken, glm::mat4(1.0f), bounds));
}

TEST(PickingRay, BoxTestEntersOrStartsInside) {
    const Aabb box{{-1, -1, -1}, {1, 1, 1}};
    EXPECT_NEAR(ray_aabb(Ray3d{{0, 0, 5}, {0, 0, -1}}, box).value(), 4.0f, 1e-6f);
    // A ray that starts inside reports 0, not the distance of 1 to the face where it leaves.
    EXPECT_EQ(ray_aabb(Ray3d{{0, 0, 0}, {0, 0, -1}}, box), 0.0f);
    EXPECT_FALSE(ray_aabb(Ray3d{{2, 0, 5}, {0, 0, -1}}, box));
    EXPECT_FALSE(ray_aabb(Ray3d{{0, 0, 5}, {0, 0, 1}}, box));
    // Bounds built from no points must not be hit, even by a ray through the origin.
    EXPECT_FALSE(ray_aabb(Ray3d{{0, 0, 5}, {0, 0, -1}}, aabb_of({})));
}

TEST(PickingRay, MeshKnownOnlyByItsBoundsIsHitOnItsPlacedBox) {
    // A unit cube's box, moved to x = 10 and doubled: faces at x = 9 and 11.
    const Aabb box{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    // The scale applies to the box first and the move second, so it doubles around its own centre.
    // The other order would put the centre at x = 20.
    const glm::mat4 world = glm::scale(glm::translate(glm::mat4(1.0f), {10, 0, 0}), {2, 2, 2});
    struct Case {
        glm::vec3 origin, direction, position, normal;
    };
    // The rays enter through the -X, +Y and +X faces in turn. The normal is that of the face
    // entered and keeps unit length despite the scale of 2.
    for (const Case& c : {Case{{0, 0, 0}, {1, 0, 0}, {9, 0, 0}, {-1, 0, 0}},
                          Case{{10, 5, 0.5f}, {0, -1, 0}, {10, 1, 0.5f}, {0, 1, 0}},
                          Case{{20, 0.2f, 0}, {-1, 0, 0}, {11, 0.2f, 0}, {1, 0, 0}}}) {
        const std::optional<RayHit> hit = ray_box(Ray3d{c.origin, c.direction}, world, box);
        ASSERT_TRUE(hit);
        expect_vec3(hit->position, c.position, "position");
        expect_vec3(hit->normal, c.normal, "normal");
        EXPECT_NEAR(hit->distance, glm::length(c.position - c.origin), 1e-4f);
    }
    EXPECT_FALSE(ray_box(Ray3d{{0, 3, 0}, {1, 0, 0}}, world, box));  // passes above
}

TEST(PickingHover, FlagsDecideWhatIsHoveredAndWhereTheWalkStops) {
    const Entity ui = Entity::from_bits(1), face = Entity::from_bits(2), tile = Entity::from_bits(3),
                 block = Entity::from_bits(4), glass = Entity::from_bits(5);
    auto hits = [](std::vector<Entity> entities) {
        std::vector<PickHit> out;
        // Depth grows by one per entity, so each case lists its meshes from nearest to farthest.
        float depth = 1.0f;
        for (Entity e : entities) out.push_back(PickHit{e, HitData{depth++}, 0});
        return out;
    };
    auto setting = [&](Entity e) -> std::optional<Pickable> {
        if (e == face) return Pickable::ignore();
        // The first flag is blocking, the second hovering: glass is listed, yet the walk goes on
        // behind it.
        if (e == glass) return Pickable{false, true};
        return std::nullopt;  // default: blocks and hovers
    };
    auto entities = [](const std::vector<PickHit>& list) {
        std::vector<Entity> out;
        for (const PickHit& h : list) out.push_back(h.entity);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Entity> ui_hovered;
        bool ui_blocks;
        std::vector<Entity> meshes;
        std::vector<Entity> expected;
    };
    // With glass, tile, block, glass is added and passed, tile is added and stops the walk, and
    // block is not reached. Whether the interface blocks is given apart from what it hovers, so a
    // hovered node can still let meshes through, as in the last case.
    const Case cases[] = {
        {"a face that neither blocks nor hovers lets the tile behind take the pointer", {}, false, {face, tile, block}, {tile}},
        {"the nearest blocking mesh hides the rest", {}, false, {tile, block}, {tile}},
        {"a hoverable mesh that does not block is listed with what is behind", {}, false, {glass, tile, block}, {glass, tile}},
        {"a blocking interface node hides every mesh", {ui}, true, {tile}, {ui}},
        {"a pass-through layout node leaves the board reachable", {}, false, {tile}, {tile}},
        {"interface entities come first", {ui}, false, {tile}, {ui, tile}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entities(hover_list(c.ui_hovered, c.ui_blocks, hits(c.meshes), setting)), c.expected) << c.what;
}

TEST(PickingHover, DiffGivesOutThenOverThenPressForEveryButton) {
    const Entity a = Entity::from_bits(1), b = Entity::from_bits(2), c = Entity::from_bits(3);
    // Going from {a, b} to {b, c}, a gets out and c gets over, while b stays and gets neither.
    // Presses go to what is hovered now: two buttons times two entities make four, from the first
    // button on b to the last on c.
    const PointerEvents e = diff_hover({a, b}, {PickHit{b, {}, 0}, PickHit{c, {}, 0}}, {MouseButton::Right, MouseButton::Left});
    EXPECT_EQ(e.out, std::vector<Entity>{a});
    ASSERT_EQ(e.over.size(), 1u);
    EXPECT_EQ(e.over[0].entity, c);
    ASSERT_EQ(e.press.size(), 4u);
    EXPECT_EQ(e.press[0].first, MouseButton::Right);
    EXPECT_EQ(e.press[0].second.entity, b);
    EXPECT_EQ(e.press[3].first, MouseButton::Left);
    EXPECT_EQ(e.press[3].second.entity, c);
}

TEST(PickingHover, HitsSortByCameraOrderThenDepth) {
    // Entity 3 is the deepest at 9 but has camera order 1, so it comes first. Depth decides only
    // between equal orders, where 1 goes before 5.
    std::vector<PickHit> hits = {{Entity::from_bits(1), {5}, 0}, {Entity::from_bits(2), {1}, 0}, {Entity::from_bits(3), {9}, 1}};
    sort_hits(hits);
    EXPECT_EQ(hits[0].entity, Entity::from_bits(3));
    EXPECT_EQ(hits[1].entity, Entity::from_bits(2));
}

}  // namespace
