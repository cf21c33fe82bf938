/*
 * Checks the game clock in two ways: through an app stepped by 20 ms per frame, where scaled and
 * real time are compared, and by calling the clock directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/time/time.hpp"

using namespace engine;
using namespace std::chrono_literals;

TEST(Time, ManualStepsScaleWithTheRelativeSpeed) {
    App app;
    app.add_plugin(MinimalPlugins{});
    app.insert_resource(TimeUpdateStrategy::manual(20ms));
    app.update();
    EXPECT_EQ(app.world().resource<Time>().delta, 0ms);  // first frame has no step
    app.update();
    EXPECT_EQ(app.world().resource<Time>().delta, 20ms);
    EXPECT_EQ(app.world().resource<Time>().delta_millis(), 20);
    app.world().resource<Time>().set_relative_speed(0.25);
    app.update();
    EXPECT_EQ(app.world().resource<Time>().delta, 5ms);
    EXPECT_EQ(app.world().resource<RealTime>().delta, 20ms);
    // The scaled steps add up to 0 + 20 + 5 = 25 ms, the real ones to 0 + 20 + 20 = 40 ms.
    EXPECT_EQ(app.world().resource<Time>().elapsed, 25ms);
    EXPECT_EQ(app.world().resource<RealTime>().elapsed, 40ms);
}

TEST(Time, RefusesBadSpeedsAndCapsLongFrames) {
    log::CaptureLogs logs;
    Time t;
    EXPECT_FALSE(t.set_relative_speed(-1.0));
    EXPECT_FALSE(t.set_relative_speed(std::nan("")));
    EXPECT_FALSE(t.set_relative_speed(INFINITY));
    EXPECT_EQ(t.relative_speed(), 1.0);
    // One warning per refused speed; the old speed of 1.0 stays in force.
    EXPECT_EQ(logs.count(log::Level::Warn, "relative speed"), 3u);
    t.advance_by_real(2s);
    // The 2 s step is cut to 250 ms.
    EXPECT_EQ(t.delta, 250ms);
    t.pause();
    t.advance_by_real(10ms);
    EXPECT_EQ(t.delta, 0ms);
}
