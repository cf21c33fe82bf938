// The battle board under the pointer: 256 tiles and their 1,024 side faces
// (ignored by picking but still tested), one perspective camera, one pointer
// pass per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/app/app.hpp"
#include "engine/picking/picking.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/components.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"
#include "engine/window/window.hpp"

using namespace engine;

namespace {

void BM_PickBoard(benchmark::State& state) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    app.add_plugin(TransformPlugin{});
    app.add_plugin(PickingPlugin{});
    World& world = app.world();
    world.init_resource<Assets<Mesh>>();
    auto tile = world.resource_mut<Assets<Mesh>>()->add(plane_mesh(0.5f, 0.5f));
    auto face = world.resource_mut<Assets<Mesh>>()->add(rectangle_mesh(0.5f, 0.5f));
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            world.spawn(Transform::from_xyz(float(i), 0, float(j)), Mesh3d{tile}, Pickable{});
            for (int k = 0; k < 4; ++k) {
                const float a = 1.5707964f * float(k);
                Transform t = Transform::from_xyz(float(i) + 0.5f * std::sin(a), -0.5f, float(j) + 0.5f * std::cos(a));
                t.rotation = glm::angleAxis(a, glm::vec3(0, 1, 0));
                world.spawn(t, Mesh3d{face}, Pickable::ignore());
            }
        }
    Window window;
    window.physical_cursor = glm::vec2(640, 360);
    world.spawn(window, PrimaryWindow{});
    world.spawn(Camera{}, MeshPickingCamera{}, Transform::from_xyz(-6, 12, -6).looking_at({7.5f, 0, 7.5f}, {0, 1, 0}));
    world.insert_resource(MeshPickingSettings{true});
    app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(BM_PickBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
