/*
 * Runs small schedules against a world and checks which writes a system notices through its change
 * filters. The observing system puts its findings into a Seen resource, and Fixture runs it and
 * hands that record back. Each run sets the baseline for the same system's next run, so order
 * matters: a test spawns, observes once to use up the addition, writes, and observes again. Later
 * tests apply the same rule to a resource, to one function placed in two schedules, and to Ref
 * items that report their own state.
 */
#include <gtest/gtest.h>

#include "engine/ecs/ecs.hpp"

using namespace engine;

namespace {
struct Value {
    int v = 0;
    bool operator==(const Value&) const = default;
};
struct Setting {
    int v = 0;
};

// What one observing system saw on its last run.
struct Seen {
    std::vector<Entity> added;
    std::vector<Entity> changed;
};

void observe_values(Query<Entity, Added<Value>> added, Query<Entity, Changed<Value>> changed, ResMut<Seen> seen) {
    // The record is emptied on each run, so it holds what this run saw and not a sum over runs.
    // Going round change detection keeps these writes from marking Seen itself.
    seen.bypass_change_detection() = {};
    for (auto [e] : added) seen.bypass_change_detection().added.push_back(e);
    for (auto [e] : changed) seen.bypass_change_detection().changed.push_back(e);
}

struct Fixture {
    World world;
    Schedule writer{"writer"};
    Schedule observer{"observer"};
    Fixture() {
        world.insert_resource(Seen{});
        observer.add_systems(observe_values);
    }
    // The result refers to the resource inside the world, so the next call overwrites what an
    // earlier reference shows. A test has to check one record before it asks for the next.
    const Seen& observe() {
        observer.run(world);
        return world.resource<Seen>();
    }
};
}  // namespace

TEST(ChangeDetection, FirstRunSeesEverythingBeforeIt) {
    Fixture f;
    Entity e = f.world.spawn(Value{1});
    const Seen& first = f.observe();
    EXPECT_EQ(first.added, std::vector<Entity>{e});
    EXPECT_EQ(first.changed, std::vector<Entity>{e});  // an addition is also a change
    const Seen& second = f.observe();
    EXPECT_TRUE(second.added.empty());
    EXPECT_TRUE(second.changed.empty());
}

TEST(ChangeDetection, WritesAsSeenByAnotherSystem) {
    struct Case {
        const char* name;
        void (*write)(Mut<Value>);
        bool changed;
    };
    // Each case starts from Value{1}, so set_if_neq(Value{1}) finds nothing to do while Value{2}
    // differs. The first case stores the number it has just read: the mutable access counts, not
    // the result.
    const Case cases[] = {
        {"mutable access marks even an equal value", [](Mut<Value> v) { v->v = v.read().v; }, true},
        {"set_if_neq with the same value does not mark", [](Mut<Value> v) { v.set_if_neq(Value{1}); }, false},
        {"set_if_neq with a new value marks", [](Mut<Value> v) { v.set_if_neq(Value{2}); }, true},
        {"bypass does not mark", [](Mut<Value> v) { v.bypass_change_detection().v = 7; }, false},
        {"read does not mark", [](Mut<Value> v) { (void)v.read(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Entity e = f.world.spawn(Value{1});
        // Uses up the addition of e, so that the second observation can report the write alone.
        f.observe();
        // The lambda can use a static without capturing it. Its initializer runs just once, so the
        // assignment below is what selects each case's function.
        static void (*write)(Mut<Value>) = nullptr;
        write = c.write;
        f.writer.add_systems([](Query<Mut<Value>> values) {
            for (auto [v] : values) write(v);
        });
        f.writer.run(f.world);
        const Seen& seen = f.observe();
        EXPECT_TRUE(seen.added.empty());
        EXPECT_EQ(seen.changed == std::vector<Entity>{e}, c.changed);
    }
}

TEST(ChangeDetection, ReinsertIsChangedNotAddedAndRemoveInsertIsAddedAgain) {
    Fixture f;
    Entity a = f.world.spawn(Value{1});
    Entity b = f.world.spawn(Value{1});
    f.observe();
    // The insert on a finds a component and replaces its value, which is a change. On b the
    // removal comes first, so the insert that follows is an addition.
    f.writer.add_systems([a, b](Commands commands) {
        commands.entity(a).insert(Value{2});
        commands.entity(b).remove<Value>().insert(Value{3});
    });
    f.writer.run(f.world);
    const Seen& seen = f.observe();
    EXPECT_EQ(seen.added, std::vector<Entity>{b});
    // Both are in the list: a for its new value, b because an addition is also a change.
    EXPECT_EQ(seen.changed.size(), 2u);
}

TEST(ChangeDetection, ResourceCreationIsNotAModification) {
    World world;
    Schedule saver("saver");
    std::vector<std::string> log;
    static std::vector<std::string>* out = nullptr;
    out = &log;
    saver.add_systems([](Res<Setting> s) {
        out->push_back(std::string(s.is_added() ? "added" : "-") + (s.is_modified() ? " modified" : ""));
    });
    world.insert_resource(Setting{});
    saver.run(world);
    saver.run(world);
    // Nothing was written before the second run, so it logs "-". This write makes the third log "-
    // modified", and the fourth is back to "-".
    world.resource_mut<Setting>()->v = 3;
    saver.run(world);
    saver.run(world);
    EXPECT_EQ(log, (std::vector<std::string>{"added", "-", "- modified", "-"}));
}

TEST(ChangeDetection, EachSystemInstanceHasItsOwnTick) {
    World world;
    world.insert_resource(Seen{});
    Entity e = world.spawn(Value{});
    Schedule one("one");
    Schedule two("two");
    one.add_systems(observe_values);
    two.add_systems(observe_values);
    one.run(world);
    EXPECT_EQ(world.resource<Seen>().added, std::vector<Entity>{e});
    // The same function in another schedule has not run yet: it sees the addition too.
    two.run(world);
    EXPECT_EQ(world.resource<Seen>().added, std::vector<Entity>{e});
    // This schedule's system has already seen the addition, so it replaces the list left by the
    // other one with an empty list.
    one.run(world);
    EXPECT_TRUE(world.resource<Seen>().added.empty());
}

TEST(ChangeDetection, RefItemsReportTheirOwnState) {
    World world;
    Entity old_one = world.spawn(Value{});
    Schedule s("s");
    std::vector<std::pair<bool, bool>> states;
    static std::vector<std::pair<bool, bool>>* out = nullptr;
    out = &states;
    s.add_systems([](Query<Ref<Value>> values) {
        out->clear();
        for (auto [v] : values) out->push_back({v.is_added(), v.is_changed()});
    });
    s.run(world);
    // The first run has seen old_one as added, so this write leaves it at {false, true}. The
    // entity spawned next is new to the system and gives {true, true}.
    world.get_mut<Value>(old_one)->v = 1;
    world.spawn(Value{});
    s.run(world);
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));
}
