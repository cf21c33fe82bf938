#include <gtest/gtest.h>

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

TEST(Query, IterationOrderIsStableAcrossRuns) {
    World world;
    for (int i = 0; i < 50; ++i) {
        Entity e = world.spawn(A{i});
        if (i % 3 == 0) world.insert(e, B{});
    }
    std::vector<Entity> first = entities_of(query<Entity, const A&, With<B>>(world));
    std::vector<Entity> second = entities_of(query<Entity, const A&, With<B>>(world));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 17u);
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
