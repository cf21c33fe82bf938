#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ecs/ecs.hpp"

using namespace engine;

namespace {
struct A {
    int v = 0;
};
struct B {};
struct C {};

template <class... X>
Query<X...> query(World& world) {
    return Query<X...>(QueryContext{&world, Tick{0}, world.change_tick()});
}

template <class Q>
std::vector<Entity> entities_of(const Q& q) {
    std::vector<Entity> out;
    for (auto item : q) out.push_back(std::get<0>(item));
    return out;
}
}  // namespace

TEST(Query, FiltersAndOptionalItems) {
    World world;
    Entity ab = world.spawn(A{1}, B{});
    Entity a = world.spawn(A{2});
    Entity bc = world.spawn(B{}, C{});
    Entity none = world.spawn();

    EXPECT_EQ((entities_of(query<Entity, With<A>, Without<B>>(world))), std::vector<Entity>{a});
    EXPECT_EQ((query<Entity, Or<With<A>, With<C>>>(world).count()), 3u);
    EXPECT_EQ((query<Entity, Without<A>, Without<B>, Without<C>>(world).count()), 1u);
    EXPECT_EQ((query<Entity, const A*>(world).count()), 4u);

    auto optional = query<Entity, const A*>(world);
    for (auto [e, maybe] : optional) {
        if (e == ab || e == a) {
            EXPECT_NE(maybe, nullptr);
        } else {
            EXPECT_EQ(maybe, nullptr);
        }
    }
    (void)bc;
    (void)none;
}

TEST(Query, GetAndSingle) {
    World world;
    Entity x = world.spawn(A{5}, B{});
    Entity y = world.spawn(A{6});

    auto as = query<const A&>(world);
    ASSERT_NE(as.get(x), nullptr);
    EXPECT_EQ(as.get(x)->v, 5);
    EXPECT_EQ(as.get(Entity{}), nullptr);

    auto with_b = query<Mut<A>, With<B>>(world);
    EXPECT_TRUE(bool(with_b.get(x)));
    EXPECT_FALSE(bool(with_b.get(y)));

    auto pair = query<Entity, const A&>(world).get(y);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(std::get<1>(*pair).v, 6);

    auto single = query<const A&, With<B>>(world).single();
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(std::get<0>(*single).v, 5);
    EXPECT_EQ(query<const A&>(world).single().error(), QuerySingleError::MultipleEntities);
    EXPECT_EQ(query<const C&>(world).single().error(), QuerySingleError::NoEntities);

    world.despawn(x);
    EXPECT_EQ(as.get(x), nullptr);
}

// Dense order: a new component goes to the end of its storage; a removal
// moves the last one into the gap. The same steps give the same order.
TEST(Query, IterationOrderAfterRemovalsAndReinsertions) {
    auto run = [] {
        World world;
        std::vector<Entity> e;
        for (int i = 0; i < 6; ++i) e.push_back(world.spawn(A{i}, B{}));
        std::vector<std::vector<Entity>> orders;
        auto order = [&] { orders.push_back(entities_of(query<Entity, const A&>(world))); };
        order();
        world.remove<A>(e[1]);  // e5 fills slot 1
        order();
        world.insert(e[1], A{1});  // back at the end
        order();
        world.despawn(e[0]);  // e1 fills slot 0
        order();
        world.insert(e[3], A{30});  // a replacement keeps its slot
        order();
        Entity reused = world.spawn(A{9});  // e0's index, new generation, at the end
        order();
        return std::pair{e, std::pair{reused, orders}};
    };
    auto [e, rest] = run();
    auto [reused, orders] = rest;
    using V = std::vector<Entity>;
    EXPECT_EQ(orders[0], (V{e[0], e[1], e[2], e[3], e[4], e[5]}));
    EXPECT_EQ(orders[1], (V{e[0], e[5], e[2], e[3], e[4]}));
    EXPECT_EQ(orders[2], (V{e[0], e[5], e[2], e[3], e[4], e[1]}));
    EXPECT_EQ(orders[3], (V{e[1], e[5], e[2], e[3], e[4]}));
    EXPECT_EQ(orders[4], orders[3]);
    EXPECT_EQ(orders[5], (V{e[1], e[5], e[2], e[3], e[4], reused}));
    EXPECT_EQ(reused.index, e[0].index);
    EXPECT_EQ(run().second.second, orders);
}

// Removing the current entity inside the loop (an exclusive system, or an
// observer it triggers) visits every other entity exactly once.
TEST(Query, RemovingTheCurrentEntityWhileIteratingVisitsEachOnce) {
    struct Kill {};
    enum class How { RemoveDriver, Despawn, Observer };
    struct Case {
        How how;
        int every;  // remove entities whose value is a multiple of this
        bool driven_by_b;
    };
    for (Case c : {Case{How::RemoveDriver, 1, false}, Case{How::RemoveDriver, 2, false}, Case{How::Despawn, 1, false},
                   Case{How::Despawn, 3, true}, Case{How::Observer, 2, false}, Case{How::Observer, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "how " << int(c.how) << " every " << c.every << " by B " << c.driven_by_b);
        World world;
        std::vector<Entity> all;
        for (int i = 0; i < 10; ++i) all.push_back(world.spawn(A{i}, B{}));
        // A few without B, so that B drives when asked to.
        if (c.driven_by_b)
            for (int i = 10; i < 14; ++i) world.spawn(A{i});
        if (c.how == How::Observer) {
            TypeId event = 0;
            auto kill = make_observer_system(
                [](Trigger<Kill> t, Commands commands) { commands.entity(t.target()).despawn(); }, &event);
            for (Entity e : all) world.add_observer_system(event, e, kill);
        }
        std::vector<int> seen;
        auto q = query<Entity, Mut<A>, With<B>>(world);
        for (auto [e, a] : q) {
            // Never a slot past the end, nor a stale copy.
            ASSERT_EQ(&a.read(), world.get<A>(e));
            int v = a.read().v;
            seen.push_back(v);
            if (v % c.every != 0) continue;
            if (c.how == How::RemoveDriver) world.remove<A>(e);
            if (c.how == How::RemoveDriver && c.driven_by_b) world.remove<B>(e);
            if (c.how == How::Despawn) world.despawn(e);
            if (c.how == How::Observer) world.trigger_targets(Kill{}, e);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        std::vector<int> left, expected;
        for (auto [a] : query<const A&, With<B>>(world)) left.push_back(a.v);
        for (int i = 0; i < 10; ++i)
            if (i % c.every != 0) expected.push_back(i);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);
    }
}

// The loop binds the storages' arrays once and checks their versions per
// step: removals where nothing moves in (the last slot, the only one) and
// storages large enough to have grown many times must still be caught.
TEST(Query, RemovingTheCurrentEntityAtTheLastSlotEndsOrGoesOn) {
    enum class Which { Last, All, EveryOther };
    struct Case {
        int size;
        Which which;
        bool despawn;
    };
    for (Case c : {Case{1, Which::All, false}, Case{1, Which::All, true}, Case{2, Which::Last, false},
                   Case{2, Which::All, true}, Case{1025, Which::Last, true}, Case{1025, Which::All, false},
                   Case{1025, Which::EveryOther, true}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " which " << int(c.which) << " despawn " << c.despawn);
        World world;
        for (int i = 0; i < c.size; ++i) world.spawn(A{i}, B{});
        const Entity last = world.storage<A>().entities().back();
        std::vector<int> seen;
        for (auto [e, a] : query<Entity, Mut<A>>(world)) {
            ASSERT_EQ(&a.read(), world.get<A>(e));
            const int v = a.read().v;
            seen.push_back(v);
            bool remove = c.which == Which::All || (c.which == Which::Last && e == last) ||
                          (c.which == Which::EveryOther && v % 2 == 0);
            if (!remove) continue;
            if (c.despawn) {
                world.despawn(e);
            } else {
                world.remove<A>(e);
            }
        }
        std::sort(seen.begin(), seen.end());
        ASSERT_EQ(seen.size(), std::size_t(c.size));
        for (int i = 0; i < c.size; ++i) EXPECT_EQ(seen[std::size_t(i)], i);
        std::size_t kept = c.which == Which::All ? 0 : c.which == Which::Last ? c.size - 1 : c.size / 2;
        EXPECT_EQ((query<const A&>(world).count()), kept);
    }
}

// A storage other than the driving one may change under the loop: the
// iterator reads its arrays where they are now, not where they were.
TEST(Query, GrowingAnotherStorageWhileIteratingReadsItAfresh) {
    World world;
    std::vector<Entity> both;
    for (int i = 0; i < 5; ++i) both.push_back(world.spawn(A{i}, C{}));
    for (int i = 0; i < 50; ++i) world.spawn(C{});  // A drives
    int visited = 0;
    for (auto [e, a, maybe_c] : query<Entity, const A&, const C*>(world)) {
        ASSERT_EQ(&a, world.get<A>(e));
        ASSERT_EQ(maybe_c, world.get<C>(e));
        for (int i = 0; i < 500; ++i) world.spawn(C{});  // C's arrays move
        ++visited;
    }
    EXPECT_EQ(visited, 5);
    int counted = 0;
    for (auto [e, a, c] : query<Entity, Mut<A>, Ref<C>>(world)) {
        ASSERT_EQ(&c.get(), world.get<C>(e));
        world.insert(e, B{});
        for (int i = 0; i < 500; ++i) world.spawn(C{});
        ++counted;
    }
    EXPECT_EQ(counted, 5);
}

#ifdef NDEBUG
// In a release build a fault under the loop may skip entities but never
// reads a slot of an array that has moved.
TEST(Query, GrowingTheDrivingStorageInAReleaseBuildReadsNoMovedArray) {
    World world;
    for (int i = 0; i < 4; ++i) world.spawn(A{i});
    int visited = 0;
    for (auto [e, a] : query<Entity, const A&>(world)) {
        ASSERT_EQ(&a, world.get<A>(e));
        for (int i = 0; i < 100; ++i) world.spawn(A{100 + i});
        ++visited;
    }
    EXPECT_GE(visited, 1);
    EXPECT_LE(visited, 4);
}
#endif

// Any other change to the driving storage under the loop is a fault.
TEST(QueryDeathTest, ChangingTheDrivingStorageWhileIteratingStops) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds";
#else
    auto grow = [] {
        World world;
        for (int i = 0; i < 3; ++i) world.spawn(A{i});
        for (auto [a] : query<const A&>(world)) world.spawn(A{a.v + 10});
    };
    EXPECT_DEATH(grow(), "iterated while that storage changed");
    auto remove_other = [] {
        World world;
        std::vector<Entity> e;
        for (int i = 0; i < 3; ++i) e.push_back(world.spawn(A{i}));
        for (auto [x] : query<Entity>(world)) (void)x;  // no driver: free to change
        for (auto [x, a] : query<Entity, const A&>(world))
            if (x == e[0]) world.remove<A>(e[2]);
    };
    EXPECT_DEATH(remove_other(), "iterated while that storage changed");
#endif
}

// At the last slot nothing moves into the gap: removing another entity
// there moves the current one away, which is a fault, not the allowed removal.
TEST(QueryDeathTest, RemovingAnotherEntityAtTheLastSlotStops) {
#ifdef NDEBUG
    GTEST_SKIP() << "checked in debug builds";
#else
    auto remove_first_at_last = [] {
        World world;
        std::vector<Entity> e;
        for (int i = 0; i < 3; ++i) e.push_back(world.spawn(A{i}));
        for (auto [x, a] : query<Entity, const A&>(world))
            if (x == e[2]) world.remove<A>(e[0]);
    };
    EXPECT_DEATH(remove_first_at_last(), "iterated while that storage changed");
#endif
}

TEST(Query, HierarchyWalks) {
    World world;
    Entity root = world.spawn(A{0});
    Entity mid = world.spawn(Parent{root});
    Entity leaf = world.spawn(Parent{mid}, B{});
    Entity other = world.spawn(Parent{root});
    auto parents = query<const Parent&>(world);
    EXPECT_EQ(root_ancestor(parents, leaf), root);
    EXPECT_EQ(root_ancestor(parents, root), root);
    EXPECT_EQ(nearest_ancestor_in(parents, query<const A&>(world), leaf), root);
    EXPECT_EQ(nearest_ancestor_in(parents, query<const B&>(world), leaf), leaf);
    EXPECT_EQ(nearest_ancestor_in(parents, query<const C&>(world), leaf), std::nullopt);
    EXPECT_EQ(descendants(query<const Children&>(world), root), (std::vector<Entity>{mid, other, leaf}));
}
