#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <string>

#include "engine/app/app.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/input/input.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/scene/visibility.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"

using namespace engine;
using namespace std::chrono_literals;

namespace {

struct Doomed {
    Entity entity;
};

// What the observers saw, one line per event: "over A", "press B Right"...
struct EventLog {
    std::vector<std::string> lines;
};

const char* button_name(MouseButton b) { return b == MouseButton::Left ? "Left" : b == MouseButton::Right ? "Right" : "Other"; }

template <class F>
void observe(World& world, Entity target, F f) {
    TypeId event = 0;
    auto system = make_observer_system(std::move(f), &event);
    world.add_observer_system(event, target, std::move(system));
}

// A board seen from above: a camera at (0, 10, 0) looking down, tiles 1 x 1
// lying flat at y = 0 around x = 0, 1, 2.
struct PickingApp : ::testing::Test {
    App app;
    Entity window, camera;
    Handle<Mesh> tile_mesh;

    virtual void add_interface() {}

    void SetUp() override {
        add_interface();
        app.add_plugin(MinimalPlugins{});
        app.insert_resource(TimeUpdateStrategy::manual(16ms));
        app.add_plugin(InputPlugin{});
        app.add_plugin(TransformPlugin{});
        app.add_plugin(VisibilityPlugin{});
        app.add_plugin(PickingPlugin{});
        app.init_resource<EventLog>();
        app.init_resource<Assets<Mesh>>();
        tile_mesh = app.world().resource_mut<Assets<Mesh>>()->add(plane_mesh(0.5f, 0.5f));
        Window w;
        w.resolution.physical_width = 800;
        w.resolution.physical_height = 600;
        window = app.world().spawn(w, PrimaryWindow{});
        Camera cam;
        cam.projection = PerspectiveProjection{glm::radians(60.0f), 0.1f, 100.0f};
        const Transform placement = Transform::from_xyz(1, 10, 0).looking_at({1, 0, 0}, {0, 0, -1});
        camera = app.world().spawn(cam, placement, Camera3d{});
        app.update();  // world transforms exist from here on
    }

    Entity tile(const char* name, glm::vec3 at, std::optional<Pickable> pickable = std::nullopt) {
        // Placed in the world at once: picking reads world transforms, which
        // otherwise come after this frame's pre-update.
        const Transform placement = Transform::from_translation(at);
        Entity e = app.world().spawn(Name(name), placement, GlobalTransform{placement.compute_matrix()}, Mesh3d{tile_mesh});
        if (pickable) app.world().insert(e, *pickable);
        World& world = app.world();
        observe(world, e, [](Trigger<PointerOver> t, ResMut<EventLog> log, Query<const Name&> names) {
            log->lines.push_back("over " + names.get(t.target())->value);
        });
        observe(world, e, [](Trigger<PointerOut> t, ResMut<EventLog> log, Query<const Name&> names) {
            log->lines.push_back("out " + names.get(t.target())->value);
        });
        observe(world, e, [](Trigger<PointerPress> t, ResMut<EventLog> log, Query<const Name&> names) {
            log->lines.push_back(std::string("press ") + names.get(t.target())->value + " " + button_name(t.event().button));
        });
        return e;
    }

    // Puts the cursor over a world point (or outside the window), presses the
    // buttons, runs one frame and returns the events of that frame.
    std::vector<std::string> frame(std::optional<glm::vec3> over, std::vector<MouseButton> press = {}) {
        std::optional<glm::vec2> cursor;
        if (over) {
            const Camera& cam = *app.world().get<Camera>(camera);
            const WindowResolution& r = app.world().get<Window>(window)->resolution;
            cursor = world_to_viewport(app.world().get<GlobalTransform>(camera)->matrix, cam.projection, {r.width(), r.height()},
                                       *over);
            EXPECT_TRUE(cursor);
        }
        const float scale = app.world().get<Window>(window)->resolution.scale();
        app.world().get_mut<Window>(window)->physical_cursor = cursor ? std::optional(*cursor * scale) : std::nullopt;
        for (MouseButton b : press) app.world().write_message(MouseButtonInput{b, ButtonState::Pressed, window});
        app.update();
        for (MouseButton b : press) app.world().write_message(MouseButtonInput{b, ButtonState::Released, window});
        std::vector<std::string> lines = std::move(app.world().resource_mut<EventLog>()->lines);
        app.world().resource_mut<EventLog>()->lines.clear();
        return lines;
    }
};

using Lines = std::vector<std::string>;

TEST_F(PickingApp, OverOutAndPressFollowTheScriptedPointer) {
    tile("A", {0, 0, 0});
    tile("B", {1, 0, 0});
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over A"}));
    EXPECT_EQ(frame(glm::vec3(0.2f, 0, 0.3f)), Lines{});  // still on A: no new event
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), (Lines{"out A", "over B"}));
    EXPECT_EQ(frame(glm::vec3(1, 0, 0), {MouseButton::Right}), (Lines{"press B Right"}));
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), Lines{});  // held, not pressed again
    EXPECT_EQ(frame(glm::vec3(5, 0, 0), {MouseButton::Left}), (Lines{"out B"}));  // pressed over nothing
    EXPECT_EQ(frame(glm::vec3(0, 0, 0), {MouseButton::Left}), (Lines{"over A", "press A Left"}));
    EXPECT_EQ(frame(std::nullopt), (Lines{"out A"}));  // the cursor left the window
}

TEST_F(PickingApp, MeshesWhoseVerticesWentAfterUploadArePickedByTheirBounds) {
    // Worked out once after the mesh was added, with no renderer around.
    EXPECT_EQ(app.world().resource<Assets<Mesh>>().get(tile_mesh)->bounds,
              (MeshBounds{{-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}}));
    release_mesh_cpu_copy(*app.world().resource_mut<Assets<Mesh>>()->get_mut_untracked(tile_mesh));
    ASSERT_TRUE(app.world().resource<Assets<Mesh>>().get(tile_mesh)->positions.empty());
    tile("A", {0, 0, 0});
    tile("High", {1, 1, 0});
    EXPECT_EQ(frame(glm::vec3(0.3f, 0, 0.3f)), (Lines{"over A"}));
    EXPECT_EQ(frame(glm::vec3(1.2f, 1, -0.2f)), (Lines{"out A", "over High"}));
    EXPECT_EQ(frame(glm::vec3(0, 0, 0.7f)), (Lines{"out High"}));  // past A's edge
}

TEST_F(PickingApp, OrthographicCameraOnAHighDensityWindow) {
    // Twice as many physical pixels as logical ones; the battle camera is orthographic.
    Mut<Window> w = app.world().get_mut<Window>(window);
    w->resolution.scale_factor = 2.0f;
    w->resolution.physical_width = 1600;
    w->resolution.physical_height = 1200;
    OrthographicProjection ortho;
    ortho.scaling_mode = ScalingMode::auto_min(6, 6);
    app.world().get_mut<Camera>(camera)->projection = ortho;
    tile("A", {0, 0, 0});
    tile("B", {1, 0, 0});
    tile("C", {2, 0, 0});
    EXPECT_EQ(frame(glm::vec3(1.3f, 0, 0.4f)), (Lines{"over B"}));
    EXPECT_EQ(frame(glm::vec3(2.4f, 0, -0.4f)), (Lines{"out B", "over C"}));
    EXPECT_EQ(frame(glm::vec3(0.1f, 0, 0), {MouseButton::Middle}), (Lines{"out C", "over A", "press A Other"}));
}

TEST_F(PickingApp, NearestBlockingHitWinsAndIgnoredFacesLetItThrough) {
    tile("Low", {0, 0, 0});
    tile("High", {0, 1, 0});
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over High"}));
    // A face above that neither blocks nor hovers: the press reaches what is below.
    tile("Face", {0, 2, 0}, Pickable::ignore());
    EXPECT_EQ(frame(glm::vec3(0, 0, 0), {MouseButton::Left}), (Lines{"press High Left"}));
    // A hoverable face that does not block is hovered together with what is below.
    tile("Glass", {0, 3, 0}, Pickable{false, true});
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over Glass"}));
}

TEST_F(PickingApp, HiddenAndUnmarkedEntitiesAreNotPicked) {
    Entity a = tile("A", {0, 0, 0});
    app.world().insert(a, Visibility::Hidden);
    tile("B", {1, 0, 0}, Pickable{});
    app.update();  // visibility propagates after update
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), Lines{});

    app.world().insert_resource(MeshPickingSettings{true});
    app.world().insert(a, Visibility::Inherited);
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), Lines{});  // no camera carries the marker
    app.world().insert(camera, MeshPickingCamera{});
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), (Lines{"over B"}));
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"out B"}));  // A is visible again but not marked pickable
}

TEST_F(PickingApp, AnInterfaceNodeThatBlocksHidesTheBoardAndIsHoveredItself) {
    tile("A", {0, 0, 0});
    app.init_resource<UiPointerHits>();
    Entity button = app.world().spawn(Name("Button"));
    observe(app.world(), button, [](Trigger<PointerOver>, ResMut<EventLog> log) { log->lines.push_back("over Button"); });
    observe(app.world(), button, [](Trigger<PointerOut>, ResMut<EventLog> log) { log->lines.push_back("out Button"); });

    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over A"}));
    *app.world().resource_mut<UiPointerHits>() = UiPointerHits{true, {button}, {button}};
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"out A", "over Button"}));
    // A layout node that lets the pointer through: the board is reachable again.
    *app.world().resource_mut<UiPointerHits>() = UiPointerHits{false, {}, {}};
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"out Button", "over A"}));
}

// A hovered entity that goes gets its Out first, whatever despawns it, while its components and
// observers are whole (the observers read its name); nothing is left hovered behind it.
TEST_F(PickingApp, ADespawnedHoveredEntityGetsItsOutBeforeItGoes) {
    Entity a = tile("A", {0, 0, 0});
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over A"}));
    app.world().despawn(a);
    EXPECT_EQ(app.world().resource<EventLog>().lines, (Lines{"out A"})) << "at the despawn, not a frame later";
    app.world().resource_mut<EventLog>()->lines.clear();
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), Lines{});

    // Under a parent that goes, and through the commands of a system.
    Entity holder = app.world().spawn(Transform{}, GlobalTransform{});
    Entity b = tile("B", {1, 0, 0});
    app.world().add_child(holder, b);
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), (Lines{"over B"}));
    app.world().insert_resource(Doomed{holder});
    app.add_systems(Update, [](Commands commands, Res<Doomed> doomed) { commands.entity(doomed->entity).despawn(); });
    EXPECT_EQ(frame(glm::vec3(1, 0, 0)), (Lines{"out B"}));

    // An interface node too.
    app.init_resource<UiPointerHits>();
    Entity button = app.world().spawn(Name("Button"));
    observe(app.world(), button, [](Trigger<PointerOut>, ResMut<EventLog> log) { log->lines.push_back("out Button"); });
    *app.world().resource_mut<UiPointerHits>() = UiPointerHits{true, {button}, {button}};
    frame(glm::vec3(0, 0, 0));
    app.world().despawn(button);
    EXPECT_EQ(app.world().resource<EventLog>().lines, (Lines{"out Button"}));

    std::size_t pointers = 0;
    for (Entity p : app.world().storage<PointerId>().entities()) {
        EXPECT_TRUE(app.world().has<EngineOwned>(p));
        EXPECT_TRUE(app.world().get<PointerHoverState>(p)->hovered.empty());
        ++pointers;
    }
    EXPECT_EQ(pointers, 1u);
    EXPECT_EQ(app.world().storage<PointerHovered>().size(), 0u);
}

// Two bars end to end along +x, the second skinned to a joint at x = 1: the second bar posed
// straight on, then turned a quarter about y, so that it points along -z.
Mesh two_bars() {
    Mesh out;
    for (int bar = 0; bar < 2; ++bar) {
        Mesh box = cuboid_mesh(0.5f, 0.1f, 0.1f);
        const auto base = std::uint32_t(out.positions.size());
        for (glm::vec3 p : box.positions) {
            out.positions.push_back(p + glm::vec3(0.5f + float(bar), 0.0f, 0.0f));
            out.joint_indices.push_back(glm::uvec4(std::uint32_t(bar), 0, 0, 0));
            out.joint_weights.push_back(glm::vec4(1, 0, 0, 0));
        }
        for (std::uint32_t i : box.indices) out.indices.push_back(base + i);
    }
    return out;
}

// A figure drawn by a scene under its character, as the battle makes them: picked where its skinned
// model is posed, not where it was modelled, and its meshes are not picked on their own.
TEST_F(PickingApp, AFigureIsPickedWhereItsSceneIsPosed) {
    tile("A", {0, 0, 0});
    tile("C", {2, 0, 0});
    tile("D", {1, 0, -1});
    World& world = app.world();
    Entity character = world.spawn(Name("Character"), Transform::from_xyz(0, 0.5f, 0));
    Entity node = world.spawn(Transform{}, Parent{character});
    Entity root_joint = world.spawn(Transform{}, Parent{character});
    Transform bend = Transform::from_xyz(1, 0, 0);
    bend.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Entity bent_joint = world.spawn(bend, Parent{root_joint});
    Entity model = world.spawn(Name("Model"), Transform{}, Mesh3d{world.resource_mut<Assets<Mesh>>()->add(two_bars())},
                               Parent{node},
                               MeshSkin{{root_joint, bent_joint}, {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {-1, 0, 0})}});
    observe(world, model, [](Trigger<PointerOver>, ResMut<EventLog> log) { log->lines.push_back("over Model"); });
    world.insert(character, GltfSceneInstance{0, {node}});
    Entity figure = world.spawn(Name("Figure"), PickSceneMeshes{character}, Transform{}, Parent{character});
    observe(world, figure, [](Trigger<PointerOver>, ResMut<EventLog> log) { log->lines.push_back("over Figure"); });
    observe(world, figure, [](Trigger<PointerOut>, ResMut<EventLog> log) { log->lines.push_back("out Figure"); });
    frame(std::nullopt);  // world transforms

    EXPECT_EQ(frame(glm::vec3(0.4f, 0.5f, 0)), (Lines{"over Figure"}));
    EXPECT_EQ(frame(glm::vec3(1.7f, 0.5f, 0)), (Lines{"out Figure", "over C"})) << "where the bar was modelled";
    EXPECT_EQ(frame(glm::vec3(1, 0.5f, -0.6f)), (Lines{"out C", "over Figure"})) << "where it is posed";
    world.despawn(character);
    EXPECT_EQ(app.world().resource<EventLog>().lines, (Lines{"out Figure"}));
}

// With the interface's own pointer pass, whose result picking must read in the same frame.
struct PickingWithUiApp : PickingApp {
    void add_interface() override {
        app.add_plugin(UiPlugin{});
        app.world().resource<UiWindow>() = UiWindow{{800.0f, 600.0f}, 1.0f};
    }
};

TEST_F(PickingWithUiApp, ButtonsHideTheBoardFromTheFirstFrameTheyAreUnderThePointer) {
    tile("A", {0, 0, 0});
    const Camera& cam = *app.world().get<Camera>(camera);
    const glm::vec2 cursor =
        world_to_viewport(app.world().get<GlobalTransform>(camera)->matrix, cam.projection, {800, 600}, {0, 0, 0}).value();
    Node cover;
    cover.width = px(800);
    cover.height = px(600);
    Entity button = app.world().spawn(cover, Button{});
    app.update();  // laid out; its interaction arrives
    for (int i = 0; i < 3; ++i) {
        app.world().resource<UiPointerInput>() = UiPointerInput{cursor, false, false};
        EXPECT_EQ(frame(glm::vec3(0, 0, 0)), Lines{}) << "frame " << i;
    }
    app.world().despawn(button);
    app.update();  // the layout forgets it
    app.world().resource<UiPointerInput>() = UiPointerInput{cursor, false, false};
    EXPECT_EQ(frame(glm::vec3(0, 0, 0)), (Lines{"over A"}));
}

}  // namespace
