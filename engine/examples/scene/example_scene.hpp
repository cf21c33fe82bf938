#pragma once
// The example scene: procedural meshes with several materials, a sun, a
// point light and a fogged perspective camera. Shared by the example
// program and the render benchmark.
#include "ecs/ecs.hpp"

namespace example {

struct ExampleScene {
    int extra_meshes = 0;  // a grid of small cubes behind the showcase (for the benchmark)
};

void spawn_example_scene(engine::World& world, const ExampleScene& options);

}  // namespace example
