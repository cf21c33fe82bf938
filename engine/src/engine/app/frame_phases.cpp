/*
 * Reads the system clocks as milliseconds and writes one line of text per frame to a log file.
 * FrameLog::open supplies the file and a label that tells logs apart; write then prints the
 * frame's totals, its phases and its notes, in that order.
 */
#include "engine/app/frame_phases.hpp"

#include "engine/log/log.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>

namespace engine {

namespace {
double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}
}  // namespace

double monotonic_ms() { return clock_ms(CLOCK_MONOTONIC); }
double process_cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

std::optional<FrameLog> FrameLog::open(const std::string& path) {
    // Appended: another program or app writing the same file keeps its lines.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        log::warn("engine::app", "cannot write the frame log {}: {}", path, std::strerror(errno));
        return std::nullopt;
    }
    static std::atomic<unsigned> opened{0};
    FrameLog log;
    // Copies of the log share the file, and the last one to go closes it. The null check above has
    // to come first, as shared_ptr would hand even a null pointer to fclose.
    log.file = std::shared_ptr<std::FILE>(file, std::fclose);
    log.app = std::to_string(::getpid()) + "-" + std::to_string(++opened);
    return log;
}

void FrameLog::write(std::uint64_t frame, double start_ms, double update_ms, double cpu_ms, double main_cpu_ms,
                     const FramePhases& phases) {
    if (!file) return;
    // Negative until the first line is written, which therefore shows start_ms=0.000.
    if (first_start_ms < 0.0) first_start_ms = start_ms;
    std::FILE* out = file.get();
    std::fprintf(out,
                 "frame=%" PRIu64 " start_ms=%.3f update_ms=%.3f cpu_ms=%.3f main_cpu_ms=%.3f clock_ms=%.3f app=%s",
                 frame, start_ms - first_start_ms, update_ms, cpu_ms, main_cpu_ms, start_ms, app.c_str());
    for (const FramePhases::Phase& phase : phases.phases)
        std::fprintf(out, " %.*s=%.3f", int(phase.name.size()), phase.name.data(), phase.ms);
    for (const FramePhases::Note& note : phases.notes)
        std::fprintf(out, " %.*s=%.*s", int(note.name.size()), note.name.data(), int(note.text.size()),
                     note.text.data());
    std::fputc('\n', out);
    // Flushed each frame, so the lines of finished frames survive a crash of the program.
    std::fflush(out);
}

}  // namespace engine
