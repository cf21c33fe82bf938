/*
 * Runs the gallery without a window or renderer and checks the layout, the button colours and the
 * scrolling. The fixture builds the application on a 1280 by 720 screen and updates it before a
 * test body starts, so computed sizes can be read at once. Tests then write pointer state or wheel
 * messages into the world, run one frame and compare components.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset/assets.hpp"
#include "gallery.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"

namespace gallery {
namespace {

using namespace engine;

struct GalleryApp : ::testing::Test {
    App app;
    void SetUp() override {
        app.add_plugin(MinimalPlugins{});
        // A fixed step of 16 ms makes each update independent of the real clock.
        app.insert_resource(TimeUpdateStrategy::manual(std::chrono::milliseconds(16)));
        // No renderer is added here, so the image store that the image tile writes to has to be
        // created before the gallery is built.
        app.init_resource<Assets<Image>>();
        app.add_plugin(UiPlugin{});
        app.add_plugin(UiGalleryPlugin{});
        // Replaces the interface size before the first update. With a scale factor of 1, logical
        // and physical pixels are the same, so positions from the layout can serve as cursor
        // positions.
        world().resource<UiWindow>() = UiWindow{{1280.0f, 720.0f}, 1.0f};
        app.update();
        app.update();
    }
    World& world() { return app.world(); }
    // Throws when a node has no layout, which makes the test fail with a message instead of
    // reading through a null pointer.
    const ComputedNode& computed(Entity e) {
        const ComputedNode* c = world().get<ComputedNode>(e);
        if (!c) throw std::runtime_error("no layout");
        return *c;
    }
    template <class T>
    std::vector<Entity> with() {
        return world().storage<T>().entities();
    }
    // A node without children gives an empty list, on which the at() calls in the tests throw
    // rather than read past the end.
    std::vector<Entity> children(Entity e) {
        const Children* c = world().get<Children>(e);
        return c ? c->entities : std::vector<Entity>{};
    }
    std::string title_of(Entity tile) {
        const Text* t = world().get<Text>(children(tile).at(0));
        return t ? t->text : "?";
    }
    // Sets the whole pointer state and runs one frame, so the effect can be read on return.
    void point(std::optional<glm::vec2> cursor, bool pressed, bool just_pressed) {
        world().resource<UiPointerInput>() = UiPointerInput{cursor, pressed, just_pressed};
        app.update();
    }
};

// Shared edges count as inside, so a node that fills its container exactly passes.
bool inside(const ComputedNode& inner, const ComputedNode& outer) {
    return inner.position.x >= outer.position.x && inner.position.y >= outer.position.y &&
           inner.position.x + inner.size.x <= outer.position.x + outer.size.x &&
           inner.position.y + inner.size.y <= outer.position.y + outer.size.y;
}

TEST_F(GalleryApp, EveryTileFitsTheScreenAndEveryDemoFitsItsTile) {
    std::vector<Entity> roots;
    for (Entity e : with<Name>())
        if (world().get<Name>(e)->value == "ui gallery") roots.push_back(e);
    ASSERT_EQ(roots.size(), 1u);
    ComputedNode screen;
    screen.size = {1280.0f, 720.0f};
    EXPECT_EQ(computed(roots[0]).size, screen.size);
    const std::vector<Entity> tiles = children(roots[0]);
    ASSERT_GE(tiles.size(), 28u);
    for (Entity tile : tiles) {
        const std::string title = title_of(tile);
        EXPECT_TRUE(inside(computed(tile), screen)) << title;
        const Entity content = children(tile).at(1);
        EXPECT_TRUE(inside(computed(content), computed(tile))) << title;
        // Nothing squeezed below its own content: text that wraps to more lines than fit would overflow.
        EXPECT_LE(computed(content).content_size.y, computed(content).size.y) << title;
        // Checks direct children of the content and goes no deeper, so samples that stick out of
        // their own area on purpose, like the box with negative insets, don't fail here.
        for (Entity demo : children(content)) EXPECT_TRUE(inside(computed(demo), computed(content))) << title;
    }
}

TEST_F(GalleryApp, ButtonsTakeTheColourOfTheirInteraction) {
    const std::vector<Entity> buttons = with<GalleryButton>();
    ASSERT_EQ(buttons.size(), 3u);
    const Entity first = buttons[0], second = buttons[1];
    const GalleryButton looks = *world().get<GalleryButton>(first);
    const ComputedNode& node = computed(first);
    const glm::vec2 centre = node.position + node.size * 0.5f;
    struct Step {
        const char* what;
        std::optional<glm::vec2> cursor;
        bool pressed, just_pressed;
        Color expected;
    };
    const Step steps[] = {
        {"hover", centre, false, false, looks.hovered},
        {"press", centre, true, true, looks.pressed},
        {"hold", centre, true, false, looks.pressed},
        {"release over it", centre, false, false, looks.hovered},
        {"leave", glm::vec2(2.0f, 2.0f), false, false, looks.none},
        {"press elsewhere, then come over it", glm::vec2(2.0f, 2.0f), true, true, looks.none},
        {"leave the window", std::nullopt, false, false, looks.none},
    };
    // The steps run in order on one application and build on each other: "hold" means something
    // only after "press". The second button has to stay idle throughout, which catches a colour
    // applied to the wrong one.
    for (const Step& step : steps) {
        point(step.cursor, step.pressed, step.just_pressed);
        EXPECT_EQ(world().get<BackgroundColor>(first)->color, step.expected) << step.what;
        EXPECT_EQ(world().get<BackgroundColor>(second)->color, looks.none) << step.what;
    }
}

TEST_F(GalleryApp, TheWheelScrollsTheListWithinItsContent) {
    const std::vector<Entity> lists = with<GalleryScrollList>();
    ASSERT_EQ(lists.size(), 1u);
    const Entity list = lists[0];
    const ComputedNode& node = computed(list);
    // The scrollable distance is the content height minus the visible height, converted to logical
    // pixels to match ScrollPosition. Rows of 252 px in a box of 104 leave about 148.
    const float room = (node.content_size.y - node.size.y) * node.inverse_scale_factor;
    ASSERT_GT(room, 100.0f);  // 14 rows in a box that shows about 5
    auto wheel = [&](float lines) {
        world().write_message(MouseWheel{MouseScrollUnit::Line, 0.0f, lines});
        app.update();
        return world().get<ScrollPosition>(list)->offset_y;
    };
    const float start = world().get<ScrollPosition>(list)->offset_y;
    EXPECT_FLOAT_EQ(wheel(-1.0f), start + 16.0f);  // pulling the wheel moves the content up
    // One line is worth 16 px, so 100 lines would overshoot by far in either direction. The offset
    // must stop at the end of the content and then at zero.
    EXPECT_FLOAT_EQ(wheel(-100.0f), room);
    EXPECT_FLOAT_EQ(wheel(100.0f), 0.0f);
}

}  // namespace
}  // namespace gallery
