// The framework's fixed costs: query iteration, spawn/despawn churn, messages,
// and a frame of many systems.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/app/app.hpp"

using namespace engine;

namespace {
struct Position {
    float x = 0, y = 0, z = 0;
};
struct Velocity {
    float x = 1, y = 0, z = 0;
};
struct Ping {
    int n;
};

constexpr int movers = 10'000;
// Each entity gets both components, so the loops below find a match for each of the 10,000 and the
// item counts hold.
void spawn_movers(World& world) {
    for (int i = 0; i < movers; ++i) world.spawn(Position{}, Velocity{});
}

void BM_QueryIterate10k(benchmark::State& state) {
    World world;
    spawn_movers(world);
    for (auto _ : state) {
        // Built anew in each iteration with a fresh tick, as the stamp for what this pass writes.
        // The cost of building the query is therefore part of the measured time.
        Query<Mut<Position>, const Velocity&> q(QueryContext{&world, Tick{0}, world.increment_change_tick()});
        for (auto [p, v] : q) {
            p->x += v.x;
            p->y += v.y;
        }
        // Makes the compiler assume that memory is read here, so it must carry out the writes of
        // each pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * movers);
}
BENCHMARK(BM_QueryIterate10k);

// The same work over the same storages, as hand-written loops: the sparse
// lookup of the second component and the changed tick are kept, so the gap to
// the query is the query's own cost.
void BM_PlainLoopIterate10k(benchmark::State& state) {
    World world;
    spawn_movers(world);
    // The references are taken once outside the timed loop. Nothing is spawned or despawned while
    // they are in use.
    Storage<Position>& positions = world.storage<Position>();
    Storage<Velocity>& velocities = world.storage<Velocity>();
    for (auto _ : state) {
        Tick now = world.increment_change_tick();
        const std::vector<Entity>& entities = positions.entities();
        for (std::uint32_t slot = 0; slot < entities.size(); ++slot) {
            // A slot is valid in one storage only. The way from a position to its velocity goes
            // through the entity's index, and npos means that the entity has no velocity.
            std::uint32_t other = velocities.slot_of(entities[slot].index);
            if (other == StorageBase::npos) continue;
            Position& p = positions.value(slot);
            const Velocity& v = velocities.value(other);
            p.x += v.x;
            p.y += v.y;
            // Stamped by hand for each written value, as the query does it through Mut; without
            // this line the loop would do less work than the query it is compared with.
            positions.ticks(slot).changed = now;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * movers);
}
BENCHMARK(BM_PlainLoopIterate10k);

// One component, written: the query's step against a loop over the dense
// arrays, which keeps the changed tick the query's `Mut` stamps.
void BM_QueryIterateOne10k(benchmark::State& state) {
    World world;
    spawn_movers(world);
    for (auto _ : state) {
        Query<Mut<Position>> q(QueryContext{&world, Tick{0}, world.increment_change_tick()});
        for (auto [p] : q) p->x += 1.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * movers);
}
BENCHMARK(BM_QueryIterateOne10k);

void BM_PlainLoopIterateOne10k(benchmark::State& state) {
    World world;
    spawn_movers(world);
    Storage<Position>& positions = world.storage<Position>();
    for (auto _ : state) {
        Tick now = world.increment_change_tick();
        // The size can be read once per pass because the loop only changes values and ticks.
        const std::size_t size = positions.size();
        for (std::uint32_t slot = 0; slot < size; ++slot) {
            positions.value(slot).x += 1.0f;
            positions.ticks(slot).changed = now;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * movers);
}
BENCHMARK(BM_PlainLoopIterateOne10k);

void BM_SpawnDespawnChurn(benchmark::State& state) {
    World world;
    std::vector<Entity> live;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) live.push_back(world.spawn(Position{}, Velocity{}));
        // Each iteration ends with no entity alive, so the world does not grow over the run.
        // Clearing the vector keeps its capacity, and later rounds push without allocating.
        for (Entity e : live) world.despawn(e);
        live.clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SpawnDespawnChurn);

void BM_CommandSpawnDespawn(benchmark::State& state) {
    App app;
    // The first frame finds nothing to despawn; each later one removes the 1000 entities of the
    // frame before and spawns as many again, so the population stays level.
    app.add_systems(Update, [](Commands c, Query<Entity, With<Position>> q) {
        for (auto [e] : q) c.entity(e).despawn();
        for (int i = 0; i < 1000; ++i) c.spawn(Position{}, Velocity{});
    });
    for (auto _ : state) app.update();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CommandSpawnDespawn);

void BM_MessagesWriteRead(benchmark::State& state) {
    App app;
    // The writer is added before the reader, and each frame writes 1000 messages with n from 0 to
    // 999.
    app.add_systems(Update, [](MessageWriter<Ping> w) {
        for (int i = 0; i < 1000; ++i) w.write({i});
    });
    app.add_systems(Update, [](MessageReader<Ping> r, Local<long> sum) {
        for (const Ping& p : r.read()) *sum += p.n;
        // The sum exists only so that each message is really read; without this call the compiler
        // could drop the loop.
        benchmark::DoNotOptimize(*sum);
    });
    for (auto _ : state) app.update();
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MessagesWriteRead);

// N is not used in the body. It makes each instance a function of its own, so that the app gets
// 100 different systems and not one system 100 times.
template <int N>
void tiny_system(Query<const Position&, With<Velocity>> q, Res<Ping> r) {
    benchmark::DoNotOptimize(&r);
    benchmark::DoNotOptimize(q.is_empty());
}

// Expands over the number sequence and adds tiny_system<0>, tiny_system<1> and so on, in that
// order.
template <int... I>
void add_tiny(App& app, std::integer_sequence<int, I...>) {
    (app.add_systems(Update, system<tiny_system<I>>()), ...);
}

// A frame of 100 systems over 1,000 entities, each system touching one entity.
void BM_Frame100Systems(benchmark::State& state) {
    App app;
    // The systems take Res<Ping>, so the resource is inserted before the first update runs them.
    app.insert_resource(Ping{0});
    for (int i = 0; i < 1000; ++i) app.world().spawn(Position{}, Velocity{});
    add_tiny(app, std::make_integer_sequence<int, 100>{});
    // One untimed frame first, so that work done only once is not counted.
    app.update();
    for (auto _ : state) app.update();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Frame100Systems);

// The floor for BM_Frame100Systems: the same 100 bodies as a plain loop of
// lambdas, plus the empty frame the app runs around them.
void BM_Frame100PlainLambdas(benchmark::State& state) {
    App app;
    app.insert_resource(Ping{0});
    for (int i = 0; i < 1000; ++i) app.world().spawn(Position{}, Velocity{});
    World& world = app.world();
    std::vector<std::function<void()>> bodies;
    for (int i = 0; i < 100; ++i) {
        // The world is captured by reference, which holds because the app outlives the vector of
        // bodies.
        bodies.push_back([&world] {
            const Ping* r = world.get_resource<Ping>();
            benchmark::DoNotOptimize(r);
            const StorageBase* velocities = world.storage_ptr(type_id<Velocity>());
            const StorageBase* positions = world.storage_ptr(type_id<Position>());
            bool empty = true;
            // A missing storage leaves the answer at empty. Otherwise the search stops at the
            // first entity with both components, and as all 1000 have both, that is the first one
            // looked at.
            if (velocities && positions)
                for (Entity e : positions->entities())
                    if (velocities->contains(e.index)) {
                        empty = false;
                        break;
                    }
            benchmark::DoNotOptimize(empty);
        });
    }
    app.update();
    for (auto _ : state) {
        // The app has no systems here, so this adds the bare frame to the 100 calls and makes the
        // sum comparable with the benchmark above.
        app.update();
        for (auto& body : bodies) body();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Frame100PlainLambdas);

// An app with no systems: subtract it from both frames above.
void BM_FrameEmpty(benchmark::State& state) {
    App app;
    app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(BM_FrameEmpty);
}  // namespace

BENCHMARK_MAIN();
