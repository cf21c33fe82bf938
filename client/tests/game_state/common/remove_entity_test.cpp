/*
 * Checks the delayed removal of entities and the immediate clearing of component markers. Tests
 * put a marker on an entity between frames, run the app a known number of times and look at what
 * is still alive. The countdown starts on the first run of remove_entity_system that sees the
 * marker, and the entity goes three runs later, so the frame counts below are exact.
 */
#include "game_state/common/remove_entity.hpp"

#include "engine/app/app.hpp"

#include <gtest/gtest.h>

namespace velmorin::game_state::common {
namespace {

struct CharacterMove {};
struct Health {
    int value = 0;
};

// The removal systems, and a first part that marks what the test asks for, as
// battle systems do before the removal set.
struct RemovalApp {
    engine::App app;
    std::vector<engine::Entity> to_mark;

    RemovalApp() {
        app.add_systems(engine::Update, engine::systems(engine::system<remove_entity_system>(),
                                                        engine::system<remove_component_system<CharacterMove>>()));
    }
    // Writes straight to the world, so the marker is in place before the next update starts.
    void mark(engine::Entity entity) { app.world().insert(entity, RemovedEntity{}); }
    bool alive(engine::Entity entity) const { return app.world().is_alive(entity); }
};

TEST(DeferredRemoval, DespawnsOnTheThirdRunAfterTheRunThatSawTheMarker) {
    RemovalApp test;
    engine::World& world = test.app.world();
    engine::Entity a = world.spawn(Health{1});
    engine::Entity b = world.spawn(Health{2});
    engine::Entity c = world.spawn(Health{3});
    engine::Entity child = world.spawn(Health{4});
    // The child is never marked itself; it must live as long as its parent and go with it.
    world.add_child(a, child);
    engine::Entity late = world.spawn(Health{5});
    for (engine::Entity e : {a, b, c}) test.mark(e);

    // a, b and c are seen on run 1, survive runs 2 and 3, and go on run 4. late is marked after
    // run 1 and seen on run 2, so it goes on run 5. Each entity thus has its own countdown.
    test.app.update();  // first run to see a, b and c
    test.mark(late);
    test.app.update();  // first run to see `late`
    test.app.update();
    for (engine::Entity e : {a, b, c, child, late}) EXPECT_TRUE(test.alive(e));

    test.app.update();
    for (engine::Entity e : {a, b, c, child}) EXPECT_FALSE(test.alive(e));
    EXPECT_TRUE(test.alive(late));

    test.app.update();
    EXPECT_FALSE(test.alive(late));
}

TEST(DeferredRemoval, MarkingAgainDoesNotRestartTheCountdown) {
    RemovalApp test;
    engine::Entity e = test.app.world().spawn(Health{});
    test.mark(e);
    test.app.update();
    test.app.update();
    // Marked again after run 2. A restarted countdown would keep the entity until run 6, but it
    // still goes on run 4.
    test.mark(e);
    test.app.update();
    EXPECT_TRUE(test.alive(e));
    test.app.update();
    EXPECT_FALSE(test.alive(e));
}

TEST(DeferredRemoval, AnEntityGoneMeanwhileLeavesItsSuccessorAlone) {
    RemovalApp test;
    engine::World& world = test.app.world();
    engine::Entity gone = world.spawn(Health{});
    engine::Entity other = world.spawn(Health{});
    test.mark(gone);
    test.app.update();
    // The countdown for this entity is already running when it disappears by other means.
    world.despawn(gone);
    engine::Entity reuse = world.spawn(Health{7});  // may take the freed slot
    // Enough runs for the old countdown to end. If the pending removal went by slot alone, it
    // would now despawn the entity that reused it.
    engine::run_frames(test.app, 4);
    EXPECT_TRUE(test.alive(reuse));
    EXPECT_TRUE(test.alive(other));
    EXPECT_EQ(world.get<Health>(reuse)->value, 7);
}

TEST(DeferredRemoval, ComponentMarkerIsClearedInTheSameFrameAndOnlyTheMarker) {
    RemovalApp test;
    engine::World& world = test.app.world();
    engine::Entity moving = world.spawn(CharacterMove{}, Health{9});
    // What a battle system queues in one batch: T goes, the marker comes.
    world.remove<CharacterMove>(moving);
    // The component is already gone here, so the system has only the marker to clear.
    world.insert(moving, RemoveComponent<CharacterMove>{});
    test.app.update();
    EXPECT_FALSE(world.has<RemoveComponent<CharacterMove>>(moving));
    EXPECT_TRUE(world.has<Health>(moving));

    // T given back while its marker is still there stays.
    world.insert(moving, RemoveComponent<CharacterMove>{});
    world.insert(moving, CharacterMove{});
    // The component is back before the system runs, so this run must clear the marker without
    // removing the component.
    test.app.update();
    EXPECT_FALSE(world.has<RemoveComponent<CharacterMove>>(moving));
    EXPECT_TRUE(world.has<CharacterMove>(moving));
}

TEST(DeferredRemoval, CountdownOnlyAdvancesOnRunsOfTheSystem) {
    engine::App app;
    bool battle = true;
    // The condition captures battle by reference, so changing the local switches the system on or
    // off from the next update.
    app.add_systems(engine::Update,
                    engine::system<remove_entity_system>().run_if([&battle]() { return battle; }));
    engine::Entity e = app.world().spawn(Health{});
    app.world().insert(e, RemovedEntity{});
    app.update();
    battle = false;
    // One run has counted so far and these five frames add none. The two battle frames below make
    // three runs, and the fourth removes the entity.
    engine::run_frames(app, 5);
    EXPECT_TRUE(app.world().is_alive(e)) << "frames outside the battle do not count";
    battle = true;
    engine::run_frames(app, 2);
    EXPECT_TRUE(app.world().is_alive(e));
    app.update();
    EXPECT_FALSE(app.world().is_alive(e));
}

}  // namespace
}  // namespace velmorin::game_state::common
