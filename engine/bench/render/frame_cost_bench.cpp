// What a frame costs on the software device, by what it draws. Set VK_ICD_FILENAMES to lavapipe's.
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::uint32_t width = 1280, height = 720;

// One renderer serves all benchmarks. It is made on the first call, which run() does before its
// timed loop, so creation is never measured. If creation fails there is nothing to return a
// reference to, so the program ends with the reason.
engine::Renderer& renderer() {
    static std::unique_ptr<engine::Renderer> instance = [] {
        engine::RendererSettings settings;
        settings.headless = true;
        settings.width = width;
        settings.height = height;
        settings.prefer_cpu = true;
        auto made = engine::Renderer::create(settings);
        if (!made) {
            std::fprintf(stderr, "no renderer: %s\n", made.error().c_str());
            std::exit(1);
        }
        return std::move(*made);
    }();
    return *instance;
}

// Keeps the assets together with the frame whose draws name them by handle. Each benchmark fills
// its own scene before the timing starts.
struct BenchScene {
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> materials;
    engine::Assets<engine::Image> images;
    engine::RenderFrame frame;
    engine::RenderAssets assets() const { return {meshes, materials, images}; }
};

// A lit, fogged floor filling the view under a sun and a lamp: the menus' stage.
void lit_floor(BenchScene& scene, bool sun_shadows) {
    engine::StandardMaterial floor;
    floor.base_color = engine::Color::srgb(0.2f, 0.21f, 0.24f);
    floor.perceptual_roughness = 0.35f;
    floor.metallic = 0.4f;
    scene.frame.draws.push_back({glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.1f, -2.0f)),
                                 scene.meshes.add(engine::cylinder_mesh(60.0f, 0.2f, 32, 1)),
                                 scene.materials.add(floor)});
    engine::CameraItem camera;
    camera.camera.projection = engine::PerspectiveProjection{0.6f, 0.1f, 1000.0f};
    camera.world = engine::look_at_world({0.0f, 1.6f, 6.0f}, {0.0f, 0.0f, -6.0f}, {0.0f, 1.0f, 0.0f});
    // The point the camera looks at is about 12.1 units away, beyond the start of the fog at 9, so
    // much of the visible floor is fogged.
    camera.fog = engine::DistanceFog{.color = engine::Color::srgb(0.06f, 0.06f, 0.07f), .start = 9.0f, .end = 30.0f};
    scene.frame.cameras.push_back(camera);
    engine::DirectionalLightItem sun;
    sun.light.illuminance = 2800.0f;
    // The only setting that differs between the two floor benchmarks, so the gap between their
    // times is the cost of the sun's shadows. The lamp's shadows stay off in both.
    sun.light.shadows_enabled = sun_shadows;
    sun.direction = glm::normalize(glm::vec3(3.0f, -6.0f, -6.0f));
    scene.frame.directional_lights.push_back(sun);
    engine::PointLightItem lamp;
    lamp.light.intensity = 350000.0f;
    lamp.light.range = 30.0f;
    lamp.light.shadows_enabled = false;
    lamp.position = {0.0f, 3.0f, -4.0f};
    scene.frame.point_lights.push_back(lamp);
    scene.frame.ambient.brightness = 70.0f;
}

void run(benchmark::State& state, const BenchScene& scene, std::uint32_t w = width, std::uint32_t h = height) {
    engine::Renderer& r = renderer();
    // Needed in each run because the renderer is shared: the one-pixel benchmark is registered
    // first and would leave its 1 x 1 size to the next.
    r.set_headless_size(w, h);
    for (auto _ : state) {
        r.render(scene.frame, scene.assets());
        // Waits inside the timed loop, so an iteration covers the device's work and not just
        // handing it over; without it, frames could also pile up.
        r.wait_idle();
    }
}

void lit_floor_without_shadows(benchmark::State& state) {
    BenchScene scene;
    lit_floor(scene, false);
    run(state, scene);
}

void lit_floor_with_sun_shadows(benchmark::State& state) {
    BenchScene scene;
    lit_floor(scene, true);
    run(state, scene);
}

void clear_only(benchmark::State& state) {
    BenchScene scene;
    lit_floor(scene, false);
    // Drops the floor but keeps camera, lights and fog. Compared with the floor without shadows,
    // this shows what drawing the floor itself costs.
    scene.frame.draws.clear();
    run(state, scene);
}

// A camera drawing one pixel under a shadowed sun, its cube in the map's cascades: what each such camera
// costs per frame whatever its size.
void shadowed_cube_into_one_pixel(benchmark::State& state) {
    BenchScene scene;
    engine::CameraItem camera;
    camera.world = engine::look_at_world({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    scene.frame.cameras.push_back(camera);
    engine::DirectionalLightItem sun;
    sun.light.shadows_enabled = true;
    sun.direction = glm::normalize(glm::vec3(0.2f, -1.0f, 0.2f));
    scene.frame.directional_lights.push_back(sun);
    scene.frame.draws.push_back({glm::mat4(1.0f), scene.meshes.add(engine::cuboid_mesh(0.5f, 0.5f, 0.5f)),
                                 scene.materials.add(engine::StandardMaterial{})});
    // The benchmark's argument, 2048 or 256. The picture stays at one pixel in both runs, so a
    // difference in time comes from the shadow map's size.
    scene.frame.shadow_map_size = std::uint32_t(state.range(0));
    run(state, scene, 1, 1);
}

}  // namespace

// Real time is used because the main thread mostly waits for the device, and its own CPU time
// would leave out the rendering.
BENCHMARK(shadowed_cube_into_one_pixel)->Arg(2048)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(clear_only)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lit_floor_without_shadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lit_floor_with_sun_shadows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
