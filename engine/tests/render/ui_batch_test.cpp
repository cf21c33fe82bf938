/*
 * Pushes seven interface instances through push_ui_instance and checks how they are grouped into
 * batches by clip and image, where each batch is a run of the instance list.
 */
#include "engine/render/ui_draw.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(UiBatches, RunsShareAClipAndAtMostOneImageInListOrder) {
    const glm::vec4 all{-1e30f, -1e30f, 1e30f, 1e30f}, box{0, 0, 10, 10};
    const Handle<Image> a{1, 0}, b{2, 0};
    struct Push {
        glm::vec4 clip;
        Handle<Image> image;
    };
    // rect, image a, rect, image a | image b | rect in a clip | rect unclipped again
    const Push pushes[] = {{all, {}}, {all, a}, {all, {}}, {all, a}, {all, b}, {box, {}}, {all, {}}};
    UiDrawList list;
    for (const Push& p : pushes) push_ui_instance(list, UiInstance{}, p.clip, p.image);
    ASSERT_EQ(list.instances.size(), 7u);
    ASSERT_EQ(list.batches.size(), 4u);
    // The batches cover the list without gaps, so each first is the sum of the counts before it:
    // 0, 4, 4 + 1 = 5, 5 + 1 = 6.
    const std::uint32_t firsts[] = {0, 4, 5, 6}, counts[] = {4, 1, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.batches[i].first, firsts[i]) << i;
        EXPECT_EQ(list.batches[i].count, counts[i]) << i;
    }
    EXPECT_EQ(list.batches[0].image, a);
    EXPECT_EQ(list.batches[1].image, b) << "a second image starts a batch: later items stay on top";
    EXPECT_EQ(list.batches[2].clip, box);
    // The last rect has batch 0's clip again but must not join it, or it would be drawn beneath
    // the boxed rect.
    EXPECT_FALSE(list.batches[3].image.is_valid());
}

}  // namespace
