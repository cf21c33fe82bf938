/*
 * Checks that transforms and visibility pass from parents to children, and that the rotation
 * helpers give the expected numbers. The entity tests spawn local components into the world of a
 * SceneApp, run app.update(), and read back the derived GlobalTransform or InheritedVisibility. An
 * edit to a local component or to the hierarchy is checked after another update, since the derived
 * values are brought up to date there. The maths tests need no app and call the functions
 * directly.
 */
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"

#include "engine/app/app.hpp"
#include "engine/time/time.hpp"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component alone. EXPECT lets all three components
// report, where ASSERT would stop at the first.
void expect_vec(glm::vec3 got, glm::vec3 want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Each test that needs a world builds its own SceneApp, so no entity or change mark carries over
// from one test to the next.
struct SceneApp {
    App app;
    SceneApp() {
        app.add_plugin(MinimalPlugins{});
        app.add_plugins(TransformPlugin{}, VisibilityPlugin{});
    }
    World& world() { return app.world(); }
};

TEST(Transform, PropagatesThroughTheHierarchy) {
    SceneApp t;
    World& w = t.world();
    Transform root_t = Transform::from_xyz(10, 0, 0);
    root_t.rotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    root_t.scale = glm::vec3(2);
    const Entity root = w.spawn(root_t);
    const Entity child = w.spawn(Transform::from_xyz(1, 0, 0), Parent{root});
    const Entity grandchild = w.spawn(Transform::from_xyz(0, 1, 0), Parent{child});
    const Entity bare = w.spawn(Transform::from_scale({0, 1, 1}));  // zero scale is allowed
    t.app.update();
    // No entity was spawned with a GlobalTransform, so the first update must have supplied it.
    // ASSERT stops here before the lines below dereference a null pointer.
    ASSERT_TRUE(w.get<GlobalTransform>(grandchild));
    // (1, 0, 0) turned a quarter about +Y is (0, 0, -1); times 2, plus (10, 0, 0).
    expect_vec(w.get<GlobalTransform>(child)->translation(), {10, 0, -2});
    // The turn about Y leaves (0, 1, 0) as it is and the root's scale doubles it, so (10, 0, -2) +
    // (0, 2, 0) = (10, 2, -2).
    expect_vec(w.get<GlobalTransform>(grandchild)->translation(), {10, 2, -2});
    // Column 0 holds the local x axis times its scale, so a scale of 0 must leave it all zero, not
    // NaN.
    EXPECT_EQ(w.get<GlobalTransform>(bare)->matrix[0], glm::vec4(0));

    // Moving the root moves the descendants the next frame; reparenting follows the new parent.
    w.get_mut<Transform>(root)->translation = {0, 0, 0};
    const Entity other = w.spawn(Transform::from_xyz(0, 0, 5));
    // The grandchild already has a parent, which this replaces. Its local (0, 1, 0) stays, so
    // under the unscaled, unturned new parent it lands at (0, 0, 5) + (0, 1, 0).
    w.add_child(other, grandchild);
    t.app.update();
    expect_vec(w.get<GlobalTransform>(child)->translation(), {0, 0, -2});
    expect_vec(w.get<GlobalTransform>(grandchild)->translation(), {0, 1, 5});
}

TEST(Transform, GlobalTransformChangesOnlyWhenItsValueDoes) {
    SceneApp t;
    World& w = t.world();
    const Entity e = w.spawn(Transform::from_xyz(1, 2, 3));
    int changes = 0;
    // The system adds up the changed components once per update. The new component counts in the
    // first update, the two idle updates add nothing, and the edit below brings the sum to 2.
    t.app.add_systems(Last, [&](Query<const GlobalTransform&, Changed<GlobalTransform>> q) { changes += int(q.count()); });
    t.app.update();
    t.app.update();
    t.app.update();
    EXPECT_EQ(changes, 1);
    w.get_mut<Transform>(e)->translation.x = 4;
    t.app.update();
    EXPECT_EQ(changes, 2);
}

TEST(Visibility, ResolvesAgainstTheParent) {
    struct Case {
        Visibility own;
        bool parent_visible;
        bool visible;
    };
    // Inherited copies the parent, Hidden is false under either parent, and Visible is true even
    // under a hidden one.
    const Case cases[] = {
        {Visibility::Inherited, true, true},  {Visibility::Inherited, false, false},
        {Visibility::Hidden, true, false},    {Visibility::Hidden, false, false},
        {Visibility::Visible, true, true},    {Visibility::Visible, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_visibility(c.own, c.parent_visible), c.visible) << int(c.own);
}

TEST(Visibility, HiddenAncestorHidesInheritedDescendants) {
    SceneApp t;
    World& w = t.world();
    const Entity root = w.spawn(Transform{}, Visibility::Hidden);
    const Entity inherited = w.spawn(Transform{}, Parent{root});  // no Visibility: inherited
    const Entity deep = w.spawn(Transform{}, Visibility::Inherited, Parent{inherited});
    const Entity forced = w.spawn(Transform{}, Visibility::Visible, Parent{inherited});
    // With neither a Parent nor a Visibility, an entity must come out visible.
    const Entity plain = w.spawn(Transform{});
    t.app.update();
    EXPECT_FALSE(w.get<InheritedVisibility>(root)->visible);
    EXPECT_FALSE(w.get<InheritedVisibility>(inherited)->visible);
    EXPECT_FALSE(w.get<InheritedVisibility>(deep)->visible);
    EXPECT_TRUE(w.get<InheritedVisibility>(forced)->visible);
    EXPECT_TRUE(w.get<InheritedVisibility>(plain)->visible);
    *w.get_mut<Visibility>(root) = Visibility::Inherited;
    // The change at the root has to cross two levels, through an entity that has no Visibility of
    // its own, to reach the deepest one.
    t.app.update();
    EXPECT_TRUE(w.get<InheritedVisibility>(deep)->visible);
}

TEST(Maths, QuaternionOrderAndForwardMatchTheBattleLight) {
    // Rx(-1.8) * Ry(-0.2): y first, then x.
    const glm::quat q = glm::angleAxis(-1.8f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.2f, glm::vec3(0, 1, 0));
    // With half angles -0.9 and -0.1, x = sin(-0.9) * cos(-0.1) = -0.78333 * 0.99500 = -0.77941.
    // The sign of z depends on the order of the product, so swapping the factors would fail there.
    EXPECT_NEAR(q.x, -0.77941f, 1e-4f);
    EXPECT_NEAR(q.y, -0.06206f, 1e-4f);
    EXPECT_NEAR(q.z, 0.07820f, 1e-4f);
    EXPECT_NEAR(q.w, 0.61850f, 1e-4f);
    // Forward is the local -Z axis. The y turn takes it to (0.1987, 0, -0.9801), and the x turn
    // then tips that down to the expected vector.
    expect_vec(Transform::from_rotation(q).forward(), {0.1987f, -0.9544f, 0.2227f});
    GlobalTransform g{Transform::from_rotation(q).compute_matrix()};
    expect_vec(g.forward(), {0.1987f, -0.9544f, 0.2227f});
}

TEST(Maths, LookAtArcAndSlerp) {
    const Transform camera = Transform::from_xyz(15.5f, 10.666667f, 15.5f).looking_at({7.5f, 0, 7.5f});
    expect_vec(camera.forward(), glm::normalize(glm::vec3(-8, -10.666667f, -8)));
    // A right vector with no y part means that the camera does not roll.
    EXPECT_NEAR(camera.right().y, 0.0f, 1e-5f);
    // Looking straight down along the up vector still gives a rotation.
    const Transform down = Transform::from_xyz(0, 5, 0).looking_at({0, 0, 0});
    expect_vec(down.forward(), {0, -1, 0});

    // The pairs are a right angle, opposite vectors and equal vectors. In the last two the cross
    // product is zero, so it gives no rotation axis and the function must cope without one.
    for (const auto& [from, to] : {std::pair{glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)},
                                   std::pair{glm::vec3(0, 1, 0), glm::vec3(0, -1, 0)},
                                   std::pair{glm::vec3(1, 0, 0), glm::vec3(1, 0, 0)}})
        expect_vec(rotation_arc(from, to) * from, to);

    const glm::quat a(1, 0, 0, 0), b = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    const glm::quat half = slerp_shortest(a, b, 0.5f);
    EXPECT_NEAR(glm::angle(half), glm::half_pi<float>() / 2, 1e-4f);
    // The other sign of the same rotation takes the short way too.
    EXPECT_NEAR(glm::angle(slerp_shortest(a, -b, 0.5f) * glm::inverse(half)), 0.0f, 1e-3f);
    // Over so small an angle the sine that slerp divides by is close to zero. The result must
    // still have unit length.
    const glm::quat tiny = glm::angleAxis(1e-4f, glm::vec3(0, 1, 0));
    EXPECT_NEAR(glm::length(slerp_shortest(a, tiny, 0.3f)), 1.0f, 1e-5f);

    Transform t = Transform::from_xyz(1, 2, 3);
    t.rotation = b;
    t.scale = {2, 3, 4};
    const Transform back = GlobalTransform{t.compute_matrix()}.compute_transform();
    expect_vec(back.translation, t.translation);
    expect_vec(back.scale, t.scale);
}

}  // namespace
