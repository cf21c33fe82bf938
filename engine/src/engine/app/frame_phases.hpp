#pragma once
// Where a frame's time goes: the app times its schedules, and other modules add their own parts (the
// renderer its fence wait, recording, submit and present), and notes such as the screen drawn. With
// VELMORIN_FRAME_LOG=<file> set (or a `FrameLog` resource inserted) every frame becomes one line appended
// to that file:
//   frame=12 start_ms=201.375 update_ms=48.2 cpu_ms=180.4 main_cpu_ms=30.1 clock_ms=5120377.012 app=4242-1
//   First=0.01 ... render.fence=12.3 ... state=Home
// `start_ms` counts from the app's first logged frame; `update_ms` is the frame thread's time in
// `App::update`, so the frame ends at `clock_ms` + `update_ms`; `cpu_ms` the whole process's CPU time in it
// (the software device's threads included), `main_cpu_ms` the frame thread's. `clock_ms` is the frame's
// start on CLOCK_MONOTONIC, the clock other programs on the machine read too (Python's time.monotonic).
// `app` is the process id and which log the process opened: several programs, or several apps of one,
// may share a file. Without a log the app and the render system read no clock: a frame costs only its
// systems.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Resource: this frame's measured parts, in milliseconds, in the order they were measured, and its notes.
struct FramePhases {
    struct Phase {
        std::string_view name;  // a literal: it must outlive the frame
        double ms = 0.0;
    };
    // A word that tells what the frame did, e.g. state=Home; both texts must outlive the frame.
    struct Note {
        std::string_view name;
        std::string_view text;
    };
    std::vector<Phase> phases;
    std::vector<Note> notes;
    void add(std::string_view name, double ms) { phases.push_back({name, ms}); }
    void note(std::string_view name, std::string_view text) { notes.push_back({name, text}); }
    void clear() {
        phases.clear();
        notes.clear();
    }
};

// Milliseconds: monotonic, the process's CPU time, the calling thread's CPU time.
double monotonic_ms();
double process_cpu_ms();
double thread_cpu_ms();

// Resource: the file every frame's line is appended to.
struct FrameLog {
    std::shared_ptr<std::FILE> file;
    std::string app;  // "<pid>-<n>": the n-th log this process opened
    double first_start_ms = -1.0;

    // Nothing (and a logged reason) when the file cannot be opened for appending.
    static std::optional<FrameLog> open(const std::string& path);
    void write(std::uint64_t frame, double start_ms, double update_ms, double cpu_ms, double main_cpu_ms,
               const FramePhases& phases);
};

}  // namespace engine
