/*
 * Checks observers attached to one entity and observers added to the app as a whole. Systems spawn
 * entities, attach observers or trigger events through commands, and an update has to apply those
 * commands before a test looks at the result. What ran is read back from a message buffer, a log
 * resource or the number of entities left.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"

using namespace engine;

namespace {
struct Over {
    int x;
};
struct Press {};
struct Tile {
    int id;
};
struct Log {
    std::vector<std::string> lines;
};
struct Hit {
    int id;
};
}  // namespace

TEST(Observers, EntityObserversRunForTheirTargetAndEventOnly) {
    App app;
    app.init_resource<Log>();
    app.add_message<Hit>();
    Entity a{};
    Entity b{};
    // The system fills a and b by reference during the first update, so the triggers below must
    // come after it.
    app.add_systems(Startup, [&](Commands c) {
        a = c.spawn(Tile{1})
                .observe([](Trigger<Over> t, Query<const Tile&> tiles, MessageWriter<Hit> hits) {
                    hits.write({tiles.get(t.target())->id * 100 + t->x});
                })
                .observe([](Trigger<Press>, ResMut<Log> log) { log->lines.push_back("press"); })
                .id();
        b = c.spawn(Tile{2}).id();
    });
    app.update();
    app.world().trigger_targets(Over{5}, a);
    app.world().trigger_targets(Over{5}, b);
    app.world().trigger_targets(Press{}, a);
    auto& hits = app.world().resource<Messages<Hit>>();
    ASSERT_EQ(hits.size(), 1u);
    // Only the first tile observes Over, so the trigger on b writes no hit; the one hit is 1 * 100
    // + 5 = 105.
    EXPECT_EQ(hits.current()[0].message.id, 105);
    EXPECT_EQ(app.world().resource<Log>().lines, std::vector<std::string>{"press"});
}

TEST(Observers, ObserversGoWithTheirTargetAndAreMarked) {
    App app;
    Entity tile = app.world().spawn(Tile{1});
    app.add_systems(Update, [tile](Commands c, Local<bool> done) {
        if (!*done) c.entity(tile).observe([](Trigger<Over>) {});
        *done = true;
    });
    app.update();
    std::size_t observers = 0;
    for (Entity e : app.world().entities())
        if (app.world().has<Observer>(e)) ++observers;
    EXPECT_EQ(observers, 1u);
    // The observer counted above is an entity too, so a count of zero shows it went with the tile.
    app.world().despawn(tile);
    EXPECT_EQ(app.world().entity_count(), 0u);
}

TEST(Observers, ObserverCommandsApplyAndGlobalObserversRun) {
    App app;
    app.init_resource<Log>();
    app.add_observer([](Trigger<Press>, Commands c) { c.spawn(Tile{9}); });
    app.add_systems(Update, [](Commands c, Local<int> n) {
        if (++*n == 1) c.trigger(Press{});
    });
    app.add_systems(Update, [](Query<const Tile&> tiles, ResMut<Log> log) {
        log->lines.push_back(std::to_string(tiles.count()));
    });
    app.update();
    // The queued trigger runs the observer, whose own spawn command is applied as well before the
    // second system counts, all in one frame.
    EXPECT_EQ(app.world().resource<Log>().lines, std::vector<std::string>{"1"});
}
