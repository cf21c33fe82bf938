// The battle board under the pointer: 256 tiles and their 1,024 side faces
// (ignored by picking but still tested), one perspective camera, one pointer
// pass per frame. `Figures` adds ten heroes standing in a row through the
// pointer, as the battle's models are built (24 boxes, 576 vertices, skinned to
// 8 joints) and picked where they are posed, or (`BoxFigures`) as one box each.
#include <benchmark/benchmark.h>

#include <chrono>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/app.hpp"
#include "engine/gltf/spawn.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

using namespace engine;

namespace {

enum class Figures { None, Skinned, Boxes };

// 24 boxes, three to a joint, each joint a little higher and turned.
void spawn_figure(World& world, glm::vec3 at, Figures kind, const Handle<Mesh>& mesh) {
    // Place and scale sit on the character alone; the figure, the node and the joints are its
    // children and take both from it.
    Transform placement = Transform::from_translation(at);
    placement.scale = glm::vec3(1.4f);
    const Entity character = world.spawn(placement);
    const Entity figure = world.spawn(Transform{}, Pickable{}, Parent{character});
    if (kind == Figures::Boxes) {
        // The figure entity carries the mesh itself, and the inserted transform takes the place of
        // the identity one to raise the box by half a unit. No joints or skin are made for this
        // kind.
        world.insert(figure, Mesh3d{mesh}, Transform::from_xyz(0, 0.5f, 0));
        return;
    }
    const Entity node = world.spawn(Transform{}, Parent{character});
    MeshSkin skin;
    for (int j = 0; j < 8; ++j) {
        // Joint 7 ends up at height 0.84, turned by 0.35 radians. The joints are children of the
        // character and not of each other, so their turns do not add up.
        Transform pose = Transform::from_xyz(0, 0.12f * float(j), 0);
        pose.rotation = glm::angleAxis(0.05f * float(j), glm::vec3(1, 0, 0));
        skin.joints.push_back(world.spawn(pose, Parent{character}));
        // Undoes the joint's height but not its turn. A vertex is thus moved to the joint's
        // origin, turned there and put back at its height; with the turn undone too, the pose
        // would leave the mesh as it was.
        skin.inverse_bind_matrices.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.12f * float(j), 0)));
    }
    world.spawn(Transform{}, Mesh3d{mesh}, std::move(skin), Parent{node});
    // The skinned mesh hangs under the node and has no Pickable of its own. This entry names the
    // node as part of the character's scene, and PickSceneMeshes ties the pickable figure to that
    // character.
    world.insert(character, GltfSceneInstance{0, {node}});
    world.insert(figure, PickSceneMeshes{character});
}

Mesh figure_mesh() {
    Mesh out;
    for (int b = 0; b < 24; ++b) {
        const Mesh box = cuboid_mesh(0.12f, 0.06f, 0.1f);
        // Has to be read before the box's vertices are appended, since it shifts the box's
        // indices. At 24 vertices per box, box 2 starts at 48.
        const auto base = std::uint32_t(out.positions.size());
        // Three boxes side by side make a row, and eight rows are stacked: box 7 is in column 1 of
        // row 2, so its offset is (0, 0.3, 0). The division by 3 must stay an integer one, since
        // it also picks the joint.
        const glm::vec3 offset{0.1f * float(b % 3 - 1), 0.12f * float(b / 3) + 0.06f, 0.0f};
        for (glm::vec3 p : box.positions) {
            out.positions.push_back(p + offset);
            out.joint_indices.push_back(glm::uvec4(std::uint32_t(b / 3), 0, 0, 0));
            out.joint_weights.push_back(glm::vec4(1, 0, 0, 0));
        }
        for (std::uint32_t i : box.indices) out.indices.push_back(base + i);
    }
    return out;
}

void pick_board(benchmark::State& state, Figures figures) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    app.add_plugin(TransformPlugin{});
    app.add_plugin(PickingPlugin{});
    World& world = app.world();
    // Has to exist before the first mesh is added, as the lines below use the resource without a
    // check.
    world.init_resource<Assets<Mesh>>();
    auto tile = world.resource_mut<Assets<Mesh>>()->add(plane_mesh(0.5f, 0.5f));
    auto face = world.resource_mut<Assets<Mesh>>()->add(rectangle_mesh(0.5f, 0.5f));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            world.spawn(Transform::from_xyz(float(i), 0, float(j)), Mesh3d{tile}, Pickable{});
            for (int k = 0; k < 4; ++k) {
                // Quarter turns around the tile. The face is moved along (sin a, cos a) and turned
                // by the same angle, so k = 1 gives the face at x + 0.5, turned from +z to +x.
                const float a = 1.5707964f * float(k);
                Transform t = Transform::from_xyz(float(i) + 0.5f * std::sin(a), -0.5f, float(j) + 0.5f * std::cos(a));
                t.rotation = glm::angleAxis(a, glm::vec3(0, 1, 0));
                world.spawn(t, Mesh3d{face}, Pickable::ignore());
            }
        }
    if (figures != Figures::None) {
        const Handle<Mesh> mesh = world.resource_mut<Assets<Mesh>>()->add(
            figures == Figures::Skinned ? figure_mesh() : cuboid_mesh(0.26f, 0.5f, 0.2f));
        // Along the pointer's line of sight, so that every figure's reach is crossed.
        for (int k = 0; k < 10; ++k) spawn_figure(world, glm::vec3(2.5f + float(k), 0, 2.5f + float(k)), figures, mesh);
    }
    Window window;
    window.physical_cursor = glm::vec2(640, 360);
    world.spawn(window, PrimaryWindow{});
    // Looks at (7.5, 0, 7.5), the middle of tiles whose centres run from 0 to 15 on both axes.
    world.spawn(Camera{}, MeshPickingCamera{}, Transform::from_xyz(-6, 12, -6).looking_at({7.5f, 0, 7.5f}, {0, 1, 0}));
    world.insert_resource(MeshPickingSettings{true});
    // Keeps the first frame, with its one-time work, out of the timing.
    app.update();
    for (auto _ : state) app.update();
}

// The same board in all three runs, so the difference to this one is what the ten figures add.
void BM_PickBoard(benchmark::State& state) { pick_board(state, Figures::None); }
void BM_PickBoardWithFigures(benchmark::State& state) { pick_board(state, Figures::Skinned); }
void BM_PickBoardWithBoxFigures(benchmark::State& state) { pick_board(state, Figures::Boxes); }
BENCHMARK(BM_PickBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickBoardWithFigures)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickBoardWithBoxFigures)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
