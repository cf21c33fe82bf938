#pragma once
// The example scene: procedural meshes with several materials, two custom
// materials, a shadow-casting sun, a point light and a fogged perspective
// camera with multisampling, bloom and filmic tonemapping. Shared by the
// example program and the render benchmark.
#include "engine/app/app.hpp"

namespace example {

struct ExampleScene {
    int extra_meshes = 0;  // a grid of small cubes behind the showcase (for the benchmark)
};

// Registers the example's custom materials and spawns the scene.
void spawn_example_scene(engine::App& app, const ExampleScene& options);

}  // namespace example
