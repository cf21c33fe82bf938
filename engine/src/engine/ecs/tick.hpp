#pragma once
#include <algorithm>
#include <cstdint>

namespace engine {

// Change ticks wrap around; comparisons are relative to the running system's
// tick, and old ticks are clamped before they could be mistaken for new ones.
struct Tick {
    std::uint32_t value = 0;

    static constexpr std::uint32_t check_threshold = 518'400'000;
    static constexpr std::uint32_t max_change_age = UINT32_MAX - (2 * check_threshold - 1);

    constexpr std::uint32_t relative_to(Tick other) const { return value - other.value; }

    // Was this tick set after `last_run`, as seen by a system running at `this_run`?
    constexpr bool is_newer_than(Tick last_run, Tick this_run) const {
        std::uint32_t since_insert = std::min(this_run.relative_to(*this), max_change_age);
        std::uint32_t since_system = std::min(this_run.relative_to(last_run), max_change_age);
        return since_system > since_insert;
    }

    // Keeps very old ticks at the oldest age that still compares correctly.
    constexpr void check(Tick now) {
        if (now.relative_to(*this) > max_change_age) value = now.value - max_change_age;
    }

    constexpr bool operator==(const Tick&) const = default;
};

struct ComponentTicks {
    Tick added;
    Tick changed;
};

}  // namespace engine
