// A battle's worth of animated characters: each a chain of named bones under
// its player, a looping clip with translation, rotation and scale on every
// bone. One frame = advance, pose and propagate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/animation/player.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/hierarchy.hpp"
#include "engine/scene/transform.hpp"
#include "engine/time/time.hpp"

using namespace engine;

namespace {

// The path grows by one name per round and is copied into each curve, so the curves of bone 2 aim
// at bone0, bone1, bone2. These names must match the chain of entities spawned below the player.
AnimationClip bone_clip(int bones) {
    AnimationClip clip;
    clip.duration = 1.0f;
    AnimationTargetPath path;
    for (int b = 0; b < bones; ++b) {
        path.push_back("bone" + std::to_string(b));
        for (AnimatedProperty p : {AnimatedProperty::Translation, AnimatedProperty::Rotation, AnimatedProperty::Scale}) {
            AnimationCurve curve;
            curve.target = path;
            curve.property = p;
            curve.times = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
            // Rotation keys are unit quaternions about y with w last: the key at t = 0.5 turns the
            // bone by 1 radian. The other two properties use only the first three numbers.
            for (float t : curve.times)
                curve.values.push_back(p == AnimatedProperty::Rotation ? glm::vec4(0, std::sin(t), 0, std::cos(t)) : glm::vec4(1 + t, 1, 1, 0));
            clip.curves.push_back(std::move(curve));
        }
    }
    return clip;
}

void BM_AnimatedCharacters(benchmark::State& state) {
    const int characters = int(state.range(0));
    const int bones = int(state.range(1));
    App app;
    app.add_plugin(MinimalPlugins{});
    // A fixed step makes each frame advance the clip by the same 16 ms however long the frame
    // took, so the one-second clip wraps about every 62 frames.
    app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
    app.add_plugin(TransformPlugin{});
    app.add_plugin(AnimationPlugin{});
    World& world = app.world();
    auto clip = world.resource_mut<Assets<AnimationClip>>()->add(bone_clip(bones));
    auto [graph, node] = AnimationGraph::from_clip(clip);
    auto graph_handle = world.resource_mut<Assets<AnimationGraph>>()->add(std::move(graph));
    for (int c = 0; c < characters; ++c) {
        Entity root = world.spawn(Transform::from_xyz(float(c), 0, 0), AnimationGraphHandle{graph_handle});
        AnimationPlayer player;
        player.play(node).repeat_forever();
        world.insert(root, std::move(player));
        Entity parent = root;
        // Each new bone becomes the parent of the next, giving one chain as deep as the bone
        // count.
        for (int b = 0; b < bones; ++b) parent = world.spawn(Name("bone" + std::to_string(b)), Transform{}, Parent{parent});
    }
    // The first frame runs untimed, which keeps its one-time work out of the result.
    app.update();
    for (auto _ : state) app.update();
    // Three curves per bone: 22 characters with 24 bones give 1584.
    state.counters["curves"] = double(characters * bones * 3);
}
BENCHMARK(BM_AnimatedCharacters)->Args({22, 24})->Args({22, 10})->Args({4, 24})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
