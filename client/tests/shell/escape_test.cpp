/*
 * Feeds keyboard messages through the input plugin, one frame at a time, and counts the exit
 * requests that close_on_esc makes in each. The counter runs in Last, after the Update stage, so a
 * request is seen in the frame that caused it. One app serves the whole sequence, so the key state
 * carries over from frame to frame.
 */
#include "shell/escape.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace velmorin {
namespace {

struct ExitCount {
    int count = 0;
    std::optional<int> code;
};

// Keeps the latest code as well as the count; the code stays empty until an exit has been read.
void count_exits(engine::MessageReader<engine::AppExit> exits, engine::ResMut<ExitCount> seen) {
    for (const engine::AppExit& exit : exits.read()) {
        ++seen->count;
        seen->code = exit.code;
    }
}

TEST(Escape, OnlyAFreshPressAsksToExit) {
    engine::App app;
    app.add_plugin(engine::InputPlugin{});
    app.init_resource<ExitCount>();
    app.add_systems(engine::Update, close_on_esc);
    app.add_systems(engine::Last, count_exits);

    auto key = [](engine::KeyCode code, engine::ButtonState state, bool repeat = false) {
        engine::KeyboardInput input;
        input.key_code = code;
        input.state = state;
        input.repeat = repeat;
        return input;
    };
    struct Frame {
        std::optional<engine::KeyboardInput> input;
        int exits;
        const char* what;
    };
    // Rows depend on their order: the second press counts only because the release comes before
    // it.
    const Frame frames[] = {
        {key(engine::KeyCode::KeyA, engine::ButtonState::Pressed), 0, "another key"},
        {key(engine::KeyCode::Escape, engine::ButtonState::Pressed), 1, "escape pressed"},
        {std::nullopt, 0, "escape held"},
        {key(engine::KeyCode::Escape, engine::ButtonState::Pressed, true), 0, "escape repeated while held"},
        {key(engine::KeyCode::Escape, engine::ButtonState::Released), 0, "escape released"},
        {key(engine::KeyCode::Escape, engine::ButtonState::Pressed), 1, "escape pressed again"},
    };
    for (const Frame& frame : frames) {
        // Reset per frame, so an exit message read twice would fail the "escape held" row.
        app.world().resource_mut<ExitCount>()->count = 0;
        if (frame.input) app.world().write_message(*frame.input);
        app.update();
        EXPECT_EQ(app.world().resource<ExitCount>().count, frame.exits) << frame.what;
    }
    EXPECT_EQ(app.world().resource<ExitCount>().code, 0);
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(app.should_exit());
    EXPECT_TRUE(app.should_exit()->is_success());
}

}  // namespace
}  // namespace velmorin
