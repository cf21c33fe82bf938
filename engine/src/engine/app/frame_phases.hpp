#pragma once
// Where a frame's time goes: the app times its schedules, and other modules add their own parts (the
// renderer its fence wait, recording, submit and present). With VELMORIN_FRAME_LOG=<file> set (or a
// `FrameLog` resource inserted) every frame becomes one line of that file:
//   frame=12 start_ms=201.375 update_ms=48.2 cpu_ms=180.4 main_cpu_ms=30.1 First=0.01 ... render.fence=12.3
// `start_ms` counts from the first logged frame; `update_ms` is the frame thread's time in `App::update`;
// `cpu_ms` the whole process's CPU time in it (the software device's threads included), `main_cpu_ms` the
// frame thread's. Without a log the app and the render system read no clock: a frame costs only its systems.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Resource: this frame's measured parts, in milliseconds, in the order they were measured.
struct FramePhases {
    struct Phase {
        std::string_view name;  // a literal: it must outlive the frame
        double ms = 0.0;
    };
    std::vector<Phase> phases;
    void add(std::string_view name, double ms) { phases.push_back({name, ms}); }
};

// Milliseconds: monotonic, the process's CPU time, the calling thread's CPU time.
double monotonic_ms();
double process_cpu_ms();
double thread_cpu_ms();

// Resource: the file every frame's line goes to.
struct FrameLog {
    std::shared_ptr<std::FILE> file;
    double first_start_ms = -1.0;

    // Nothing (and a logged reason) when the file cannot be made.
    static std::optional<FrameLog> open(const std::string& path);
    void write(std::uint64_t frame, double start_ms, double update_ms, double cpu_ms, double main_cpu_ms,
               const FramePhases& phases);
};

}  // namespace engine
