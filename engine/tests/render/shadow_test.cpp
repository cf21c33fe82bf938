#include "render_fixture.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using namespace engine;
using namespace render_test;

namespace {

glm::mat4 at(glm::vec3 position) { return glm::translate(glm::mat4(1.0f), position); }

// A white ground plane lit by a shadowed directional light, and a caster standing on it.
struct ShadowScene {
    Scene scene;
    Handle<Mesh> ground, caster;
    Handle<StandardMaterial> white;

    ShadowScene(glm::vec3 light_direction, Mesh caster_mesh, glm::mat4 caster_world, float ground_half = 6.0f) {
        StandardMaterial material;
        material.perceptual_roughness = 1.0f;
        white = scene.materials.add(material);
        ground = scene.meshes.add(plane_mesh(ground_half, ground_half));
        caster = scene.meshes.add(std::move(caster_mesh));
        scene.draw(ground, white);
        scene.draw(caster, white, caster_world);
        DirectionalLight light{Color::white(), 3000.0f};
        light.shadows_enabled = true;
        scene.frame.directional_lights.push_back({light, glm::normalize(light_direction)});
        scene.frame.shadow_map_size = 512;
    }
    DrawItem& ground_draw() { return scene.frame.draws[0]; }
    DrawItem& caster_draw() { return scene.frame.draws[1]; }
    DirectionalLightItem& light() { return scene.frame.directional_lights[0]; }
};

// Draws the scene with a map of `size` texels made anew: one of another size is drawn first, so nothing
// an earlier frame drew is kept.
RgbaImage draw_fresh(ShadowScene& s, std::uint32_t size = 512) {
    s.scene.frame.shadow_map_size = size == 256 ? 512 : 256;
    draw(s.scene);
    s.scene.frame.shadow_map_size = size;
    return draw(s.scene);
}

// Luminance of the pixel a world point lands on, as the scene's first camera sees it.
struct Looker {
    const Scene& scene;
    RgbaImage image;
    glm::vec2 size;

    float at(glm::vec3 world) const {
        const CameraItem& camera = scene.frame.cameras[0];
        const auto v = world_to_viewport(camera.world, camera.camera.projection, size, world);
        EXPECT_TRUE(v && v->x >= 0 && v->y >= 0 && v->x < size.x && v->y < size.y) << "point off screen";
        if (!v || v->x < 0 || v->y < 0 || v->x >= size.x || v->y >= size.y) return -1.0f;
        return luminance(pixel(image, std::uint32_t(v->x), std::uint32_t(v->y)));
    }
};

Looker look(const Scene& scene, std::uint32_t width = 64, std::uint32_t height = 64) {
    return {scene, draw(scene, width, height), glm::vec2(width, height)};
}

TEST(Shadows, CubeShadowsTheGroundAwayFromTheLightAndTheSwitchesRemoveIt) {
    // Travels towards +X (and a little +Z): the shadow falls on the cube's +X side.
    const glm::vec3 light(0.6f, -1.0f, 0.2f);
    const glm::vec3 shadowed(0.85f, 0.0f, 0.2f), beside(-1.2f, 0.0f, -0.3f), far_off(-0.5f, 0.0f, 1.8f);
    const auto make = [&] {
        ShadowScene s(light, cuboid_mesh(0.5f, 0.5f, 0.5f), at({0, 0.5f, 0}));
        s.scene.camera_at({3, 5, 3});
        return s;
    };
    ShadowScene unshadowed = make();
    unshadowed.light().light.shadows_enabled = false;
    const Looker reference = look(unshadowed.scene);
    EXPECT_EQ(renderer().stats().shadow_draw_calls, 0u);
    ASSERT_GT(reference.at(shadowed), 60.0f) << "the ground must be well lit to show a shadow";

    ShadowScene lit = make();
    const Looker with = look(lit.scene);
    EXPECT_LT(with.at(shadowed), reference.at(shadowed) * 0.3f);
    // Light stays where nothing stands between the ground and the light.
    EXPECT_NEAR(with.at(beside), reference.at(beside), 3.0f);
    EXPECT_NEAR(with.at(far_off), reference.at(far_off), 3.0f);
    // Ground and cube, one draw in each cascade the ground reaches along the view: the first two of four.
    EXPECT_EQ(renderer().stats().shadow_draw_calls, 2u * 2u);

    struct Case {
        std::string name;
        std::function<void(ShadowScene&)> change;
    };
    const Case cases[] = {
        {"the cube casts none", [](ShadowScene& s) { s.caster_draw().casts_shadows = false; }},
        {"the ground receives none", [](ShadowScene& s) { s.ground_draw().receives_shadows = false; }},
        {"the shadowed light is not among the first four",
         [](ShadowScene& s) {
             DirectionalLightItem shadowed_light = s.light();
             s.light().light.shadows_enabled = false;
             for (int i = 0; i < 4; ++i) {
                 DirectionalLightItem dark = s.light();
                 dark.light.illuminance = 0.0f;
                 s.scene.frame.directional_lights.push_back(dark);
             }
             shadowed_light.light.illuminance = 0.0f;
             s.scene.frame.directional_lights.push_back(shadowed_light);
         }},
    };
    for (const Case& c : cases) {
        ShadowScene s = make();
        c.change(s);
        EXPECT_NEAR(look(s.scene).at(shadowed), reference.at(shadowed), 3.0f) << c.name;
    }
}

TEST(Shadows, CascadesNothingCastsIntoAreNeitherDrawnNorSampled) {
    const glm::vec3 shadowed(0.85f, 0.0f, 0.2f);
    ShadowScene s({0.6f, -1.0f, 0.2f}, cuboid_mesh(0.5f, 0.5f, 0.5f), at({0, 0.5f, 0}));
    s.ground_draw().casts_shadows = false;
    s.scene.camera_at({3, 5, 3});
    s.light().light.shadows_enabled = false;
    const float lit = look(s.scene).at(shadowed);
    s.light().light.shadows_enabled = true;

    EXPECT_LT(look(s.scene).at(shadowed), lit * 0.3f);
    EXPECT_GE(renderer().stats().shadow_passes, 1u);

    // The cube gone from every box: no pass at all, and last frame's map no longer darkens the ground.
    s.caster_draw().world = at({300, 0.5f, 0});
    EXPECT_NEAR(look(s.scene).at(shadowed), lit, 3.0f);
    EXPECT_EQ(renderer().stats().shadow_passes, 0u);
}

TEST(Shadows, CascadesNoReceiverReachesAreNeitherDrawnNorSeen) {
    // The ground reaches the first two cascades along the view; a receiver out of sight, 100 units along
    // the view, reaches the last one too.
    const glm::vec3 eye(3, 5, 3), forward = glm::normalize(-eye);
    const glm::vec3 aside = glm::normalize(glm::cross(forward, glm::vec3(0, 1, 0)));
    ShadowScene s({0.6f, -1.0f, 0.2f}, cuboid_mesh(0.5f, 0.5f, 0.5f), at({0, 0.5f, 0}));
    s.scene.camera_at(eye);
    const RgbaImage near_only = draw_fresh(s);
    EXPECT_EQ(renderer().stats().shadow_passes, 2u);

    s.scene.draw(s.caster, s.white, at(eye + 100.0f * forward + 300.0f * aside));
    s.scene.frame.draws.back().casts_shadows = false;
    const RgbaImage with_far = draw_fresh(s);
    EXPECT_GT(renderer().stats().shadow_passes, 2u);
    EXPECT_EQ(differing_pixels(near_only, with_far), 0u) << "the layers skipped were read by no pixel";

    // Nothing receives: no pass at all.
    for (DrawItem& item : s.scene.frame.draws) item.receives_shadows = false;
    draw_fresh(s);
    EXPECT_EQ(renderer().stats().shadow_passes, 0u);
}

TEST(Shadows, MovingCastersKeepNoSecondMapOnlyTheRectanglesTheyCover) {
    // A skinned cube on a ground of still casters: what the cube covers is saved, not a whole array.
    Mesh cube = cuboid_mesh(0.5f, 0.5f, 0.5f);
    cube.joint_indices.assign(cube.positions.size(), glm::uvec4(0));
    cube.joint_weights.assign(cube.positions.size(), glm::vec4(1, 0, 0, 0));
    ShadowScene s({0.6f, -1.0f, 0.2f}, std::move(cube), at({0, 0.5f, 0}));
    s.scene.frame.joint_matrices = {glm::mat4(1.0f)};
    s.scene.camera_at({3, 5, 3});
    s.scene.frame.shadow_map_size = 2048;
    draw(s.scene);  // unskinned, so still: the map alone
    const std::uint64_t before = renderer().device_bytes_in_use();
    s.caster_draw().joint_count = 1;
    RgbaImage last;
    for (int step = 0; step < 4; ++step) {
        s.scene.frame.joint_matrices[0] = at({0.3f * float(step), 0, 0});
        last = draw(s.scene);
        if (step == 0) continue;  // the ground drawn alone first
        EXPECT_EQ(renderer().stats().shadow_still_passes, 0u) << step;
        EXPECT_EQ(renderer().stats().shadow_copies, renderer().stats().shadow_passes) << step;
    }
    // One 2048 x 2048 layer is 8 MiB; the cube's rectangles are a small part of one.
    EXPECT_LT(renderer().device_bytes_in_use(), before + (4u << 20));
    // Three moves put back and drawn over give what a map drawn anew gives.
    EXPECT_EQ(differing_pixels(last, draw_fresh(s, 2048)), 0u);
}

TEST(Shadows, ShadowedLightNeedNotBeTheFirst) {
    // Only the second light casts shadows: the spot it cannot reach keeps the first light's share.
    ShadowScene s({0.6f, -1.0f, 0.2f}, cuboid_mesh(0.5f, 0.5f, 0.5f), at({0, 0.5f, 0}));
    s.scene.camera_at({3, 5, 3});
    DirectionalLightItem unshadowed = s.light();
    unshadowed.light.shadows_enabled = false;
    unshadowed.direction = glm::normalize(glm::vec3(-0.6f, -1.0f, -0.2f));
    s.scene.frame.directional_lights.insert(s.scene.frame.directional_lights.begin(), unshadowed);
    const glm::vec3 shadowed(0.85f, 0.0f, 0.2f);
    const float both = look(s.scene).at(shadowed);
    s.scene.frame.directional_lights.erase(s.scene.frame.directional_lights.begin() + 1);
    const float first_only = look(s.scene).at(shadowed);
    EXPECT_NEAR(both, first_only, 4.0f);
    EXPECT_GT(both, 40.0f);
}

TEST(Shadows, BattleCameraSeesAPillarsShadowWithEitherFilter) {
    // Orthographic, 33 x 18.7 units, 10.7 up and about 43 degrees down onto a 16 x 16 board; a steep light.
    const glm::vec3 pillar(2, 0, 1), shadowed = pillar + glm::vec3(1.4f, 0, 0.9f), open = pillar + glm::vec3(-3, 0, 1.5f);
    const auto make = [&](ShadowFilteringMethod filter, std::uint32_t map_size) {
        ShadowScene s({0.2f, -0.95f, 0.22f}, cuboid_mesh(1, 2, 1), at(pillar + glm::vec3(0, 2, 0)), 8.0f);
        s.light().light.shadow_depth_bias = 0.04f;
        s.light().light.shadow_normal_bias = 1.2f;
        s.scene.frame.shadow_map_size = map_size;
        OrthographicProjection ortho;
        ortho.scaling_mode = ScalingMode::auto_min(33.0f, 18.7f);
        s.scene.camera_at({0, 10.7f, 11.5f}, {0, 0, 0}, ortho).shadow_filtering = filter;
        return s;
    };
    ShadowScene unshadowed = make(ShadowFilteringMethod::Gaussian, 512);
    unshadowed.light().light.shadows_enabled = false;
    const Looker reference = look(unshadowed.scene, 256, 144);
    ASSERT_GT(reference.at(shadowed), 60.0f);
    struct Case {
        ShadowFilteringMethod filter;
        std::uint32_t map_size;  // a change of size between frames makes a new map
    };
    for (const Case c : {Case{ShadowFilteringMethod::Gaussian, 1024}, Case{ShadowFilteringMethod::Hardware2x2, 256},
                         Case{ShadowFilteringMethod::Gaussian, DirectionalLightShadowMap{}.size}}) {
        ShadowScene s = make(c.filter, c.map_size);
        const Looker with = look(s.scene, 256, 144);
        EXPECT_LT(with.at(shadowed), reference.at(shadowed) * 0.3f) << int(c.filter) << " " << c.map_size;
        EXPECT_NEAR(with.at(open), reference.at(open), 3.0f) << int(c.filter) << " " << c.map_size;
    }
}

TEST(Shadows, FarCascadesStillShadowAndNothingShadowsPastTheLast) {
    // A narrow view from afar: 100 units away lies in the last cascade (48.7 to 150), 200 lies past it.
    const glm::vec3 shadowed(1.7f, 0, 0.4f);
    struct Case {
        float distance;
        bool in_shadow;
    };
    for (const Case c : {Case{100.0f, true}, Case{200.0f, false}}) {
        ShadowScene s({0.6f, -1.0f, 0.2f}, cuboid_mesh(1, 1, 1), at({0, 1, 0}));
        s.scene.frame.shadow_map_size = DirectionalLightShadowMap{}.size;
        s.scene.camera_at(glm::normalize(glm::vec3(3, 5, 3)) * c.distance, {0, 0, 0}, PerspectiveProjection{0.05f, 0.1f, 1000.0f});
        const float with = look(s.scene).at(shadowed);
        s.light().light.shadows_enabled = false;
        const float without = look(s.scene).at(shadowed);
        if (c.in_shadow) EXPECT_LT(with, without * 0.3f) << c.distance;
        else EXPECT_NEAR(with, without, 3.0f) << c.distance;
    }
}

TEST(Shadows, CastersOutsideTheViewAndSkinnedCastersShadowWhereTheyAre) {
    // The camera looks straight down from 4 up; the slab hangs 30 up, behind it, under a light from above.
    struct Case {
        std::string name;
        bool skinned;
        glm::vec3 dark, lit;
    };
    const Case cases[] = {
        {"still", false, {0, 0, 0}, {1.0f, 0, 0}},
        {"skinned one unit along +X", true, {1.0f, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Mesh slab = cuboid_mesh(0.45f, 0.05f, 0.45f);
        slab.joint_indices.assign(slab.positions.size(), glm::uvec4(0));
        slab.joint_weights.assign(slab.positions.size(), glm::vec4(1, 0, 0, 0));
        ShadowScene s({0, -1, 0}, std::move(slab), at({0, 30, 0}));
        s.scene.camera_at({0, 4, 0.01f});
        if (c.skinned) {
            s.scene.frame.joint_matrices = {at({1, 0, 0})};
            s.caster_draw().joint_count = 1;
        }
        const Looker with = look(s.scene);
        EXPECT_LT(with.at(c.dark), 10.0f) << c.name;
        EXPECT_GT(with.at(c.lit), 60.0f) << c.name;
    }
}

TEST(Shadows, SkinnedCastersCastOnlyIntoTheCascadesTheirPoseReaches) {
    // The camera looks straight down from 4 up; the slab, 30 up, is placed far off to the side of every
    // cascade, and its bone either leaves it there or brings it back over the camera.
    Mesh slab = cuboid_mesh(0.45f, 0.05f, 0.45f);
    slab.joint_indices.assign(slab.positions.size(), glm::uvec4(0));
    slab.joint_weights.assign(slab.positions.size(), glm::vec4(1, 0, 0, 0));
    ShadowScene s({0, -1, 0}, std::move(slab), at({300, 30, 0}));
    s.ground_draw().casts_shadows = false;
    s.scene.camera_at({0, 4, 0.01f});
    s.caster_draw().joint_count = 1;
    s.scene.frame.joint_matrices = {glm::mat4(1.0f)};
    EXPECT_GT(look(s.scene).at({0, 0, 0}), 60.0f);
    EXPECT_EQ(renderer().stats().shadow_passes, 0u) << "posed far off, it is drawn into no cascade";
    s.scene.frame.joint_matrices = {at({-300, 0, 0})};
    EXPECT_LT(look(s.scene).at({0, 0, 0}), 10.0f);
    EXPECT_GE(renderer().stats().shadow_passes, 1u);
}

TEST(Shadows, MapsAreKeptWhileNothingChangesAndKeptOrPartlyRedrawnOnesMatchFreshOnes) {
    // A box of half size 0.5 x `half_height` x 0.5 standing on the ground; skinned to one bone in place.
    const auto box = [](float half_height, bool skinned) {
        Mesh mesh = cuboid_mesh(0.5f, half_height, 0.5f);
        if (skinned) {
            mesh.joint_indices.assign(mesh.positions.size(), glm::uvec4(0));
            mesh.joint_weights.assign(mesh.positions.size(), glm::vec4(1, 0, 0, 0));
        }
        return mesh;
    };
    struct Change {
        std::string name;
        std::function<void(ShadowScene&)> apply;
        std::optional<glm::vec3> now_dark;  // a spot of ground the cube's shadow covers only after the change
    };
    const Change changes[] = {
        // The skinned cube moves by its bone: the pose changes, mesh and placement stay.
        {"the cube moved",
         [](ShadowScene& s) {
             if (s.caster_draw().joint_count > 0) s.scene.frame.joint_matrices[0] = at({0, 0, -1.5f});
             else s.caster_draw().world = at({0, 0.5f, -1.5f});
         },
         glm::vec3(0.85f, 0.0f, -1.3f)},
        {"the light turned", [](ShadowScene& s) { s.light().direction = glm::normalize(glm::vec3(-0.6f, -1.0f, 0.2f)); },
         glm::vec3(-0.9f, 0.0f, 0.45f)},
        {"the camera moved",
         [](ShadowScene& s) { s.scene.frame.cameras[0].world = look_at_world({3.5f, 5, 2}, {}, {0, 1, 0}); }, std::nullopt},
        {"the cube became a taller box",
         [&](ShadowScene& s) {
             s.caster_draw().mesh = s.scene.meshes.add(box(1.0f, s.caster_draw().joint_count > 0));
             s.caster_draw().world = at({0, 1.0f, 0});
         },
         glm::vec3(1.45f, 0.0f, 0.45f)},
    };
    for (const bool skinned : {false, true}) {
        for (const Change& change : changes) {
            const std::string name = change.name + (skinned ? " (skinned)" : "");
            ShadowScene s({0.6f, -1.0f, 0.2f}, box(0.5f, skinned), at({0, 0.5f, 0}));
            if (skinned) {
                s.scene.frame.joint_matrices = {glm::mat4(1.0f)};
                s.caster_draw().joint_count = 1;
            }
            s.scene.camera_at({3, 5, 3});
            const auto fresh = [&] { return draw_fresh(s); };
            const RgbaImage first = fresh();
            const RenderStats drawn = renderer().stats();
            EXPECT_GT(drawn.shadow_passes, 0u) << name;
            const RgbaImage kept = draw(s.scene);
            EXPECT_EQ(renderer().stats().shadow_passes, 0u) << name;
            EXPECT_EQ(renderer().stats().shadow_copies, 0u) << name;
            EXPECT_EQ(renderer().stats().shadow_passes_kept, drawn.shadow_passes) << name;
            EXPECT_EQ(differing_pixels(first, kept), 0u) << name;

            change.apply(s);
            const RgbaImage changed = draw(s.scene);
            const RenderStats after = renderer().stats();
            EXPECT_GT(after.shadow_passes, 0u) << name;
            if (skinned && change.name == "the cube moved") {
                EXPECT_EQ(after.shadow_still_passes, 0u) << name << ": the ground's layers are kept";
                EXPECT_EQ(after.shadow_copies, after.shadow_passes) << name;
            }
            if (change.now_dark) {
                const Looker now{s.scene, changed, glm::vec2(64, 64)}, before{s.scene, kept, glm::vec2(64, 64)};
                EXPECT_LT(now.at(*change.now_dark), 0.5f * before.at(*change.now_dark)) << name;
            }
            EXPECT_EQ(differing_pixels(changed, fresh()), 0u) << name;
        }
    }
}

TEST(Shadows, EveryCameraDrawsItsOwnCascadesAndRunsOfOneMeshAreOneDraw) {
    ShadowScene s({0.6f, -1.0f, 0.2f}, cuboid_mesh(0.25f, 0.25f, 0.25f), at({0, 0.25f, 0}));
    s.light().cascades = build_cascade_config(2, 0.1f, 40.0f, 8.0f, 0.2f);
    s.scene.draw(s.caster, s.white, at({-1, 0.25f, 0}));
    s.scene.draw(s.caster, s.white, at({1, 0.25f, -1}));
    s.scene.camera_at({3, 5, 3});
    CameraItem& second = s.scene.camera_at({-3, 4, 2});
    second.camera.order = 1;
    second.camera.clear_color = ClearColorConfig::none();
    draw(s.scene);
    // Per camera and cascade: the ground, then the three cubes as one instanced draw.
    EXPECT_EQ(renderer().stats().shadow_draw_calls, 2u * 2u * 2u);

    // A cube far to the side of every cascade's box costs no draw.
    s.scene.frame.cameras.pop_back();
    s.scene.draw(s.scene.meshes.add(cuboid_mesh(0.25f, 0.25f, 0.25f)), s.white, at({300, 0.25f, 0}));
    draw(s.scene);
    EXPECT_EQ(renderer().stats().shadow_draw_calls, 2u * 2u);
}

}  // namespace
