// Asset churn as the spell effects cause it, and what CPU memory the meshes
// hold before and after their upload. Headless on lavapipe.
#include "engine/app/app.hpp"
#include "engine/render/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void add_rendering(engine::App& app) {
    // The last argument 0 keeps a value already set in the environment, so another driver can be
    // chosen from outside. It must run before the render plugin is added, since the Vulkan loader
    // reads the variable.
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    app.add_plugin(engine::MinimalPlugins{});
    engine::RenderPlugin render;
    render.headless = true;
    render.width = 320;
    render.height = 240;
    app.add_plugin(render);
    app.world().spawn(engine::Camera{}, engine::Camera3d{}, engine::Transform::from_xyz(0, 0, 10).looking_at({0, 0, 0}));
}

std::size_t mesh_cpu_bytes(const engine::Assets<engine::Mesh>& meshes) {
    std::size_t bytes = 0;
    meshes.for_each([&](const engine::Handle<engine::Mesh>&, const engine::Mesh& m) {
        // Counts capacity and not size, because a cleared vector still holds its memory; with
        // sizes, such a mesh would seem to cost nothing.
        bytes += m.positions.capacity() * sizeof(glm::vec3) + m.normals.capacity() * sizeof(glm::vec3) +
                 m.uvs.capacity() * sizeof(glm::vec2) + m.tangents.capacity() * sizeof(glm::vec4) +
                 m.indices.capacity() * sizeof(std::uint32_t);
    });
    return bytes;
}

// One spell per iteration: 31 particles, each with its own mesh and material,
// drawn for two frames and dropped.
void BM_SpellParticleChurn(benchmark::State& state) {
    engine::App app;
    add_rendering(app);
    engine::World& world = app.world();
    // Start-up frames, run before the timing and before the renderer is looked up.
    for (int i = 0; i < 5; ++i) app.update();
    auto& context = world.resource<engine::RenderContext>();
    if (!context.renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    std::uint64_t start = 0;
    bool first = true;
    for (auto _ : state) {
        std::vector<engine::Entity> particles;
        for (int i = 0; i < 31; ++i) {
            engine::StandardMaterial glow;
            glow.alpha_mode = engine::AlphaMode::Add;
            // The handles live only in the entity's components, so despawning the particle gives
            // up the last use of its mesh and material. Along x the particles run from -3 to 3.
            particles.push_back(world.spawn(
                engine::Mesh3d{world.resource<engine::Assets<engine::Mesh>>().add(engine::rectangle_mesh(0.1f, 0.1f))},
                engine::MeshMaterial3d{world.resource<engine::Assets<engine::StandardMaterial>>().add(glow)},
                engine::Transform::from_xyz(float(i) * 0.2f - 3.0f, 0, 0)));
        }
        app.update();
        app.update();
        for (engine::Entity e : particles) world.despawn(e);
        // One more frame after the despawn, so that the cost of dropping the assets falls into the
        // same iteration.
        app.update();
        // The comma puts both assignments under the condition. The starting value is taken after
        // the first round, so what that round allocates once and keeps does not count as growth.
        if (first) start = context.renderer->device_bytes_in_use(), first = false;
    }
    // A few frames without particles before the final reading, so that the last round's leftovers
    // have time to go.
    for (int i = 0; i < 4; ++i) app.update();
    // Each value becomes a double before the subtraction; as unsigned numbers, a fall in use would
    // wrap to a huge value.
    state.counters["device_bytes_growth"] = double(context.renderer->device_bytes_in_use()) - double(start);
    state.counters["meshes_left"] = double(world.resource<engine::Assets<engine::Mesh>>().size());
}
BENCHMARK(BM_SpellParticleChurn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// CPU bytes of 100 spheres (2,562 vertices each) before and after the frame that uploads them.
void BM_MeshCpuCopyAfterUpload(benchmark::State& state) {
    for (auto _ : state) {
        engine::App app;
        add_rendering(app);
        auto& meshes = app.world().resource<engine::Assets<engine::Mesh>>();
        // Holding the handles keeps the meshes alive through the update. Otherwise a lower count
        // afterwards could come from dropped meshes and not from freed copies.
        std::vector<engine::Handle<engine::Mesh>> kept;
        for (int i = 0; i < 100; ++i) kept.push_back(meshes.add(engine::icosphere_mesh(1.0f, 4)));
        const std::size_t before = mesh_cpu_bytes(meshes);
        app.update();
        state.counters["cpu_bytes_before"] = double(before);
        state.counters["cpu_bytes_after"] = double(mesh_cpu_bytes(meshes));
        state.counters["device_bytes"] = double(app.world().resource<engine::RenderContext>().renderer->device_bytes_in_use());
    }
}
// One pass is enough, as the counters are the result here and the time is not.
BENCHMARK(BM_MeshCpuCopyAfterUpload)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
