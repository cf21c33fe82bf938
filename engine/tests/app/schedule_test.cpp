/*
 * Checks the order in which a schedule runs its systems, the conditions that skip them, and how
 * the app drives its frames and plugins. Small systems append a letter to a shared trace resource,
 * and a test compares the lines left after an update with the expected order. Edges between
 * systems and sets are given at registration, while a bad edge is reported only when the app
 * updates. The last tests read the schedule's own description instead of the trace.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"

using namespace engine;

namespace {
struct Trace {
    std::vector<std::string> lines;
};
void note(World& world, std::string line) { world.resource<Trace>().lines.push_back(std::move(line)); }

void sys_a(World& w) { note(w, "a"); }
void sys_b(World& w) { note(w, "b"); }
void sys_c(World& w) { note(w, "c"); }
void sys_d(World& w) { note(w, "d"); }

enum class Part { First, Last };

// Clears the trace first, so the result holds the lines of a single update. The trace resource
// must already be in the world.
std::vector<std::string> run_once(App& app) {
    app.world().resource<Trace>().lines.clear();
    app.update();
    return app.world().resource<Trace>().lines;
}

struct Spawned {};
}  // namespace

TEST(Schedule, OrderIsRegistrationOrderUnlessEdgesSayOtherwise) {
    App app;
    app.init_resource<Trace>();
    // Registration order alone would give a, b, c, d. The edge moves b ahead of a, and the set
    // chain moves d ahead of c, which leaves b, a, d, c.
    app.add_systems(Update, sys_a, system<sys_b>().before<sys_a>(), system<sys_c>().in_set(Part::Last),
                    system<sys_d>().in_set(Part::First));
    app.configure_sets(Update, chain(Part::First, Part::Last));
    EXPECT_EQ(run_once(app), (std::vector<std::string>{"b", "a", "d", "c"}));
    EXPECT_EQ(run_once(app), (std::vector<std::string>{"b", "a", "d", "c"}));
}

TEST(Schedule, EdgeToAFunctionWithoutInstanceOrACycleIsAnError) {
    {
        App app;
        app.init_resource<Trace>();
        // The function sys_b is never added here, so the edge points at no instance. Adding the
        // system is accepted and the update throws.
        app.add_systems(Update, system<sys_a>().after<sys_b>());
        EXPECT_THROW(app.update(), EcsError);
    }
    {
        App app;
        app.init_resource<Trace>();
        // Both systems exist this time, but each must run after the other, so no order can satisfy
        // them.
        app.add_systems(Update, system<sys_a>().after<sys_b>(), system<sys_b>().after<sys_a>());
        EXPECT_THROW(app.update(), EcsError);
    }
}

TEST(Schedule, EdgesAreSyncPointsAndCommandsApplyAfterEachSystem) {
    App app;
    app.init_resource<Trace>();
    // Static storage lets the lambda below write here without a capture. The contents outlive the
    // test body, so they are cleared before use.
    static std::vector<std::size_t> seen;
    seen.clear();
    auto spawner = [](Commands c) { c.spawn(Spawned{}); };
    auto counter = [](Query<Entity, With<Spawned>> q) { seen.push_back(q.count()); };
    app.add_systems(Update, spawner, counter);
    app.update();
    // The spawner's command applied before the counter ran.
    EXPECT_EQ(seen, std::vector<std::size_t>{1});
}

TEST(Schedule, ConditionsAndGroupsApplyToEveryMember) {
    App app;
    app.init_resource<Trace>();
    struct Flag {
        bool on = false;
    };
    app.init_resource<Flag>();
    // The group's condition guards a and b together, while c stands outside it and runs in both
    // updates.
    app.add_systems(Update, systems(sys_a, sys_b).run_if([](Res<Flag> f) { return f->on; }), sys_c);
    // Spawned serves as a resource here, so d is skipped until one is inserted.
    app.add_systems(Update, system<sys_d>().run_if(resource_exists<Spawned>()));
    EXPECT_EQ(run_once(app), std::vector<std::string>{"c"});
    app.world().resource<Flag>().on = true;
    app.world().insert_resource(Spawned{});
    EXPECT_EQ(run_once(app), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(Schedule, SetOrderHoldsWhileMembersAreSkipped) {
    App app;
    app.init_resource<Trace>();
    app.configure_sets(Update, chain(Part::First, Part::Last));
    // This adds a condition to a set that is already chained. The set's only member is skipped,
    // yet c and then b still run, so a skipped set does not block those ordered after it.
    app.configure_sets(Update, SetConfigs(Part::First).run_if([] { return false; }));
    app.add_systems(Update, system<sys_c>().in_set(Part::Last), system<sys_a>().in_set(Part::First),
                    system<sys_b>().after(Part::Last));
    EXPECT_EQ(run_once(app), (std::vector<std::string>{"c", "b"}));
}

TEST(Schedule, SameFunctionRegisteredTwiceKeepsSeparateLocals) {
    App app;
    static std::vector<int> counts;
    counts.clear();
    // One lambda is registered in two schedules. Separate counters give 1, 1, 2, 2 over two
    // frames; a shared one would give 1, 2, 3, 4.
    auto counting = [](Local<int> n) { counts.push_back(++*n); };
    app.add_systems(Update, counting);
    app.add_systems(PostUpdate, counting);
    app.update();
    app.update();
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 2}));
}

TEST(App, ExitMessageEndsTheLoopWithItsCode) {
    App app;
    app.add_systems(Update, [](Local<int> frames, MessageWriter<AppExit> exit) {
        // The message is written during the third update, and the loop stops after that frame
        // instead of starting a fourth.
        if (++*frames == 3) exit.write(AppExit::error(7));
    });
    EXPECT_EQ(app.run(), 7);
    EXPECT_EQ(app.frame_count(), 3u);
}

TEST(App, PluginsRegisterInOrderAndOnlyOnce) {
    struct Inner {
        // Relies on the trace resource that the outer plugin creates before it adds this one.
        void build(App& app) const { app.world().resource<Trace>().lines.push_back("inner"); }
    };
    struct Outer {
        void build(App& app) const {
            app.init_resource<Trace>();
            app.world().resource<Trace>().lines.push_back("outer");
            app.add_plugin(Inner{});
        }
    };
    App app;
    app.add_plugin(Outer{});
    EXPECT_EQ(app.world().resource<Trace>().lines, (std::vector<std::string>{"outer", "inner"}));
    // The nested add above already registered this plugin, so adding it again directly throws.
    EXPECT_THROW(app.add_plugin(Inner{}), EcsError);
}

TEST(Schedule, SystemsCarryTheirNames) {
    App app;
    app.init_resource<Trace>();
    app.add_systems(Update, system<sys_b>(), system<sys_a>().after<sys_b>());
    // The order can be asked for before any update has run.
    auto names = app.schedules().get_or_create(Update).ordered_names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0].find("sys_b"), std::string::npos) << names[0];
    EXPECT_NE(names[1].find("sys_a"), std::string::npos) << names[1];
}

TEST(Schedule, DescribesItsSystemsSetsAndWhetherTheirConditionsHold) {
    App app;
    app.init_resource<Trace>();
    app.init_state(Part::First);
    // The edges put b before both a and c, and the set chain puts c before a, so the order is b,
    // c, a although a was registered first.
    app.add_systems(Update, system<sys_a>().in_set(Part::Last).run_if(in_state(Part::Last)),
                    system<sys_b>().before<sys_a>(), system<sys_c>().in_set(Part::First).after<sys_b>());
    app.configure_sets(Update, chain(Part::First, Part::Last));
    Schedule& update = app.schedules().get_or_create(Update);

    const std::vector<ScheduledSystem> systems = update.scheduled_systems();
    ASSERT_EQ(systems.size(), 3u);
    EXPECT_TRUE(systems[0].name.ends_with("sys_b")) << systems[0].name;
    ASSERT_EQ(systems[0].before.size(), 1u);
    EXPECT_TRUE(systems[0].before[0].ends_with("sys_a")) << "a function edge reads as its system's name";
    EXPECT_TRUE(systems[1].name.ends_with("sys_c"));
    // The enum has no text conversion here, so a set is named by its type and number, and First is
    // 0.
    EXPECT_EQ(systems[1].sets, (std::vector<std::string>{"Part::0"}));
    ASSERT_EQ(systems[1].after.size(), 1u);
    EXPECT_TRUE(systems[1].after[0].ends_with("sys_b"));
    EXPECT_TRUE(systems[2].name.ends_with("sys_a"));
    EXPECT_EQ(systems[2].sets, (std::vector<std::string>{"Part::1"}));

    const std::vector<ScheduledSet> sets = update.scheduled_sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "Part::0");
    EXPECT_EQ(sets[0].before, (std::vector<std::string>{"Part::1"}));
    EXPECT_TRUE(sets[1].before.empty());

    // The answers follow the run order b, c, a. Only a has a condition, and the state is still
    // First, so the last answer is false.
    EXPECT_EQ(update.conditions_hold(app.world()), (std::vector<bool>{true, true, false}));
    // The request alone changes nothing; the update has to perform the transition before the
    // condition can hold.
    app.world().resource<NextState<Part>>().set(Part::Last);
    app.update();
    EXPECT_EQ(update.conditions_hold(app.world()), (std::vector<bool>{true, true, true}));
}
