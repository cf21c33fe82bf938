// How long the frame loop waits after a frame, by the primary window's state.
#include "engine/window/window.hpp"

#include <gtest/gtest.h>

using namespace engine;
using namespace std::chrono;

namespace {

TEST(FramePacing, IdlesWhileNothingIsSeenAndCapsTheRateOtherwise) {
    // One window state and the wait expected for it. Rows that idle wait 100 ms but may be woken
    // by an event; the others wait one frame period and are not.
    struct Case {
        const char* name;
        bool has_window;
        bool focused, minimized, hidden;
        std::uint32_t width;
        float refresh_rate;
        nanoseconds period;
        bool wake_on_event;
    };
    const FramePacing pacing;
    // Periods are one second divided by the rate: 144 Hz gives 6,944,444 ns. An unfocused window
    // gets about 30 frames per second even on a 144 Hz display, and an unknown rate of 0 falls
    // back to 60.
    const Case cases[] = {
        {"no primary window", false, true, false, false, 100, 60, milliseconds(100), true},
        {"minimised", true, true, true, false, 100, 60, milliseconds(100), true},
        {"hidden (unmapped)", true, true, false, true, 100, 60, milliseconds(100), true},
        {"0 x 0 drawable", true, true, false, false, 0, 60, milliseconds(100), true},
        {"unfocused, whatever the display", true, false, false, false, 100, 144, nanoseconds(33'333'333), false},
        {"focused on a 144 Hz display", true, true, false, false, 100, 144, nanoseconds(6'944'444), false},
        {"focused, refresh rate unknown", true, true, false, false, 100, 0, nanoseconds(16'666'666), false},
    };
    for (const Case& c : cases) {
        Window window;
        window.focused = c.focused;
        window.minimized = c.minimized;
        window.hidden = c.hidden;
        window.resolution.physical_width = c.width;
        window.refresh_rate = c.refresh_rate;
        // A null pointer means there is no primary window, so that row's other values are not
        // used.
        const FrameWait wait = frame_wait(c.has_window ? &window : nullptr, pacing);
        // The 1000 ns margin absorbs rounding when the period is derived from a floating-point
        // rate.
        EXPECT_NEAR(double(wait.period.count()), double(c.period.count()), 1000.0) << c.name;
        EXPECT_EQ(wait.wake_on_event, c.wake_on_event) << c.name;
    }
}

}  // namespace
