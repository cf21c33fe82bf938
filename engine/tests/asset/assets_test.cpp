// Strong and weak handles and the stores' freeing of unused assets.
#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

#include "engine/asset/assets.hpp"

using namespace engine;

namespace {

struct Texture {
    int id = 0;
};
// An asset holding a handle to another, as a material holds its texture.
struct Material {
    Handle<Texture> texture;
};

TEST(Assets, TheLastStrongHandleFreesTheAssetOnTheNextSweep) {
    Assets<Texture> store;
    Handle<Texture> a = store.add(Texture{1});
    Handle<Texture> copy = a;
    const Handle<Texture> weak = a.weak();
    EXPECT_TRUE(a.is_strong());
    EXPECT_FALSE(weak.is_strong());
    EXPECT_EQ(weak, a);  // strong and weak handles of one asset are equal
    EXPECT_EQ(HandleHash<Texture>{}(weak), HandleHash<Texture>{}(a));

    a = {};
    EXPECT_EQ(store.free_unused(), 0u);  // a copy still holds it
    copy = {};
    EXPECT_TRUE(store.contains(weak));   // freed by the sweep, not by the drop
    EXPECT_EQ(store.free_unused(), 1u);
    EXPECT_FALSE(store.contains(weak));
    EXPECT_EQ(store.size(), 0u);

    // The slot is reused under a new generation: the old weak handle names nothing.
    const Handle<Texture> b = store.add(Texture{2});
    EXPECT_EQ(b.index, weak.index);
    EXPECT_EQ(store.get(weak), nullptr);
    EXPECT_EQ(store.get(b)->id, 2);
}

TEST(Assets, AWeakHandleMadeStrongAgainBeforeTheSweepKeepsTheAsset) {
    Assets<Texture> store;
    Handle<Texture> weak = store.add(Texture{1}).weak();  // the strong one is gone at once
    Handle<Texture> again = store.strong(weak);
    ASSERT_TRUE(again.is_strong());
    EXPECT_EQ(store.free_unused(), 0u);
    EXPECT_EQ(store.get(again)->id, 1);
    again = {};
    EXPECT_EQ(store.free_unused(), 1u);
    EXPECT_FALSE(store.strong(weak).is_valid());  // nothing left to strengthen
}

TEST(Assets, RemovedAssetsReleaseWhatTheyHeldAndOutlivingHandlesNameNothing) {
    Assets<Texture> textures;
    Handle<Material> material;
    {
        Assets<Material> materials;
        material = materials.add(Material{textures.add(Texture{7})});
        EXPECT_EQ(textures.free_unused(), 0u);
        EXPECT_TRUE(materials.remove(material));  // at once, whatever handles remain
        EXPECT_FALSE(materials.contains(material));
        EXPECT_EQ(textures.free_unused(), 1u);    // the texture went with its material
    }
    material = {};  // a handle dropped after its store is gone is harmless
    EXPECT_EQ(textures.size(), 0u);
}

TEST(Assets, HandlesDroppedOnOtherThreadsAreFreedByTheStoresThread) {
    Assets<Texture> store;
    std::vector<Handle<Texture>> handles;
    for (int i = 0; i < 64; ++i) handles.push_back(store.add(Texture{i}));
    std::thread worker([moved = std::move(handles)]() mutable { moved.clear(); });
    worker.join();
    EXPECT_EQ(store.free_unused(), 64u);
    EXPECT_EQ(store.size(), 0u);
}

TEST(Assets, HandlesStaySetAndMapKeys) {
    Assets<Texture> store;
    const Handle<Texture> a = store.add(Texture{1}), b = store.add(Texture{2});
    std::unordered_set<Handle<Texture>, HandleHash<Texture>> set{a, b, a.weak()};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_LT(a, b);
    EXPECT_FALSE(Handle<Texture>{}.is_valid());
}

}  // namespace
