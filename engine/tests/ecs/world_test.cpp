/*
 * Calls a world's operations directly, without schedules, and checks the rules they keep for
 * entity ids, family links, resources, tick ages, queued commands and despawn hooks. Where the
 * order of events matters, helpers write a log that is compared with an expected list afterwards:
 * Note records its own destruction, and note_despawn adds to a HookLog resource held by the world.
 * Such logs must outlive whatever writes to them, which fixes the order of declarations in those
 * tests.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/ecs/ecs.hpp"

using namespace engine;

namespace {
struct Position {
    int x = 0;
};
struct Marker {};
}  // namespace

TEST(World, StaleIdsNeverReachReusedSlots) {
    World world;
    Entity a = world.spawn(Position{1});
    world.despawn(a);
    Entity b = world.spawn(Position{2});
    // The freed index is handed out again, so the index alone cannot tell the two apart. The full
    // ids differ, and that difference is what turns the stale one away below.
    EXPECT_EQ(a.index, b.index);
    EXPECT_NE(a, b);
    EXPECT_FALSE(world.is_alive(a));
    EXPECT_EQ(world.get<Position>(a), nullptr);
    EXPECT_EQ(world.get<Position>(b)->x, 2);
    // Operations on the stale id touch nothing.
    world.insert(a, Position{9});
    EXPECT_FALSE(world.despawn(a));
    EXPECT_EQ(world.get<Position>(b)->x, 2);
}

TEST(World, DespawnIsRecursiveAndDetachesFromParent) {
    World world;
    Entity root = world.spawn(Name("root"));
    Entity child = world.spawn(Parent{root});
    Entity grandchild = world.spawn(Parent{child});
    Entity sibling = world.spawn(Parent{root});
    // Spawning with a Parent is enough to fill the parent's Children, in the order in which the
    // children came.
    ASSERT_EQ(world.get<Children>(root)->entities, (std::vector<Entity>{child, sibling}));

    world.despawn(child);
    EXPECT_FALSE(world.is_alive(child));
    EXPECT_FALSE(world.is_alive(grandchild));
    EXPECT_TRUE(world.is_alive(sibling));
    EXPECT_EQ(world.get<Children>(root)->entities, (std::vector<Entity>{sibling}));
    // A dead entity is passed over.
    EXPECT_FALSE(world.despawn(child));

    world.despawn_descendants(root);
    EXPECT_TRUE(world.is_alive(root));
    EXPECT_FALSE(world.is_alive(sibling));
    // The root keeps its Children component, now empty, so the pointer may be followed without a
    // null check here.
    EXPECT_TRUE(world.get<Children>(root)->empty());
}

TEST(World, ReparentingMovesTheChildAndRefusesCycles) {
    World world;
    Entity a = world.spawn();
    Entity b = world.spawn();
    Entity c = world.spawn();
    world.add_child(a, c);
    // Giving c a second parent also takes it out of the first one's list, so both sides of the
    // link stay in step.
    world.add_child(b, c);
    EXPECT_TRUE(world.get<Children>(a)->empty());
    EXPECT_EQ(world.get<Parent>(c)->entity, b);
    world.add_child(c, b);  // b is c's parent: refused
    EXPECT_EQ(world.get<Parent>(c)->entity, b);
    EXPECT_EQ(world.get<Parent>(b), nullptr);
    // Position 0 puts a in front of c, which was already there.
    world.insert_child(b, 0, a);
    EXPECT_EQ(world.get<Children>(b)->entities, (std::vector<Entity>{a, c}));
}

TEST(World, ResourcesAndMissingResourceNamesTheType) {
    World world;
    EXPECT_EQ(world.get_resource<Position>(), nullptr);
    world.init_resource<Position>().x = 4;
    world.init_resource<Position>();  // already there: kept
    // A second init that built the value anew would give 0 here.
    EXPECT_EQ(world.resource<Position>().x, 4);
    world.remove_resource<Position>();
    try {
        world.resource<Position>();
        FAIL();
    } catch (const EcsError& e) {
        EXPECT_NE(std::string(e.what()).find("Position"), std::string::npos);
    }
}

TEST(World, TickComparisonSurvivesWrapping) {
    // From last to now is 16 ticks across the wrap. Counted back from now, UINT32_MAX - 1 is 12
    // ticks old and 3 is 7 ticks old, so both are newer than last; UINT32_MAX - 8 is 19 ticks old
    // and is not. A plain comparison would take 3 for older than last.
    Tick last{UINT32_MAX - 5};
    Tick now{10};
    EXPECT_TRUE(Tick{UINT32_MAX - 1}.is_newer_than(last, now));
    EXPECT_TRUE(Tick{3}.is_newer_than(last, now));
    EXPECT_FALSE(Tick{UINT32_MAX - 8}.is_newer_than(last, now));
    Tick old{0};
    // The tick is max_change_age + 100 old, and check brings it forward until its age is exactly
    // max_change_age. Without such a cap an age could grow until it wraps and an old change looks
    // new.
    old.check(Tick{Tick::max_change_age + 100});
    EXPECT_EQ(Tick{Tick::max_change_age + 100}.relative_to(old), Tick::max_change_age);
}

TEST(World, CommandQueueAppliesInOrderAndDropsUnapplied) {
    World world;
    std::vector<int> order;
    auto shared = std::make_shared<int>(0);
    {
        CommandQueue queue;
        for (int i = 0; i < 1000; ++i) queue.push([&order, i](World&) { order.push_back(i); });
        // Runs what is queued so far. The command pushed after this stays in the queue until the
        // block ends.
        queue.apply(world);
        queue.push([shared](World&) { *shared = 1; });
        // The waiting closure is the second owner, so the count tells when the queue has destroyed
        // it: 2 now, 1 after the block.
        EXPECT_EQ(shared.use_count(), 2);
    }
    // Never applied, but destroyed: nothing leaks and nothing ran.
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(*shared, 0);
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(order[i], i);
}

namespace {
// Each resource notes its end; one may read an earlier one as it goes.
struct Note {
    // Null means that this object's end is not to be noted, as after a move.
    std::vector<std::pair<int, int>>* log = nullptr;
    // Read in the destructor, so the target must still be alive when this object ends.
    const Note* earlier = nullptr;
    int n = 0;
    Note(std::vector<std::pair<int, int>>* l, const Note* e, int number) : log(l), earlier(e), n(number) {}
    // Moving takes the log along and leaves null behind. The temporaries handed to insert_resource
    // thus end in silence, and only the object that holds the log in the end reports.
    Note(Note&& o) noexcept : log(std::exchange(o.log, nullptr)), earlier(o.earlier), n(o.n) {}
    Note& operator=(Note&& o) noexcept {
        log = std::exchange(o.log, nullptr);
        earlier = o.earlier;
        n = o.n;
        return *this;
    }
    ~Note() {
        if (log) log->push_back({n, earlier ? earlier->n : 0});
    }
};
// Each number makes a type of its own, so one world can hold several of them as separate
// resources.
template <int N>
struct Noted : Note {
    Noted(std::vector<std::pair<int, int>>* l, const Note* e) : Note(l, e, N) {}
};
}  // namespace

TEST(World, ResourcesAreDestroyedInReverseOrderOfInsertion) {
    // Declared before the world, because the resources still write to it while the world is
    // destroyed.
    std::vector<std::pair<int, int>> log;  // (resource, the earlier one it read)
    {
        World world;
        // Type ids in the order 3, 1, 2, 4, unlike the insertion order.
        (void)type_id<Noted<3>>();
        (void)type_id<Noted<1>>();
        (void)type_id<Noted<2>>();
        (void)type_id<Noted<4>>();
        Noted<1>& one = world.insert_resource(Noted<1>{&log, nullptr});
        Noted<2>& two = world.insert_resource(Noted<2>{&log, &one});
        world.insert_resource(Noted<3>{&log, &two});
        // Replacing a value keeps its place; removing and inserting again moves it last.
        world.insert_resource(Noted<1>{&log, nullptr});
        world.remove_resource<Noted<2>>();
        world.emplace_resource<Noted<2>>(&log, &world.resource<Noted<1>>());
        world.insert_resource(Noted<4>{&log, nullptr});
        // Noted<3> was built to read Noted<2>, but that object has been removed since. It now
        // reads Noted<1>, which was inserted earlier and so ends later.
        world.get_resource<Noted<3>>()->earlier = &world.resource<Noted<1>>();
        // The removal above was logged too; from here on the log takes only what the end of the
        // world writes.
        log.clear();
    }
    // The places at the end are 1, 3, 2, 4, so destruction goes 4, 2, 3, 1. Resources 2 and 3 can
    // both still read 1, and a 0 means there was nothing to read.
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{4, 0}, {2, 1}, {3, 1}, {1, 0}}));
}

namespace {
// What a despawn hook saw: the entity, whether it still had its marker, and the root's position.
struct HookLog {
    std::vector<Entity> seen;
    std::vector<int> root_x;
    bool marker_left = false;
    // A test sets this to make the hook despawn that entity again while its despawn is under way.
    Entity despawn_again = Entity::placeholder();
};
void note_despawn(World& world, Entity e) {
    HookLog& log = world.resource<HookLog>();
    log.seen.push_back(e);
    log.marker_left = log.marker_left || world.has<Marker>(e);
    const Parent* up = world.get<Parent>(e);
    while (up && world.get<Parent>(up->entity)) up = world.get<Parent>(up->entity);
    // The walk has stopped at the link to the topmost ancestor. An entity without a parent is its
    // own root, and a root without a Position is logged as -1.
    const Position* root = world.get<Position>(up ? up->entity : e);
    log.root_x.push_back(root ? root->x : -1);
    if (log.despawn_again == e) world.despawn(e);
}
}  // namespace

TEST(World, DespawnHooksRunWhileTheWholeTreeIsThere) {
    World world;
    world.init_resource<HookLog>();
    world.set_despawn_hook<Marker>(&note_despawn);
    Entity root = world.spawn(Position{7});
    Entity child = world.spawn(Parent{root});
    Entity marked = world.spawn(Marker{}, Parent{child});
    Entity other = world.spawn(Marker{});
    // Three entities go, but only marked carries a Marker and calls the hook. Its walk leads over
    // child to root, where it reads 7.
    world.despawn(root);
    HookLog& log = world.resource<HookLog>();
    EXPECT_EQ(log.seen, std::vector<Entity>{marked});
    EXPECT_EQ(log.root_x, std::vector<int>{7}) << "the root is whole when its descendant's hook runs";
    EXPECT_FALSE(log.marker_left) << "the component is off before the hook";
    EXPECT_FALSE(world.is_alive(marked));
    EXPECT_TRUE(world.has<Marker>(other));

    // Only the descendants' hooks for despawn_descendants; a hook that despawns its entity runs once.
    Entity parent = world.spawn(Marker{}, Position{3});
    Entity kid = world.spawn(Marker{}, Parent{parent});
    log.seen.clear();
    // The hook will call despawn on kid from inside kid's own despawn. A single entry in seen
    // shows that the inner call does not start the hook again.
    log.despawn_again = kid;
    world.despawn_descendants(parent);
    EXPECT_EQ(log.seen, std::vector<Entity>{kid});
    EXPECT_FALSE(world.is_alive(kid));
    EXPECT_TRUE(world.has<Marker>(parent));
    world.despawn(other);
    EXPECT_EQ(log.seen, (std::vector<Entity>{kid, other}));
}
