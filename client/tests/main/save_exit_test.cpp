// Saves queued in the last moments of the program are on disk after Escape and after an interrupt.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "temp_user_data.hpp"

namespace {

// Runs the probe program in a child process, once for each way of ending, and then compares the
// files in a temporary user data directory. A child killed by a signal yields 128 plus the signal
// number, so it can't pass for an ordinary exit with 0.
int run_probe(const char* way) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(SAVE_EXIT_PROBE, SAVE_EXIT_PROBE, way, static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SavesOnExit, EveryQueuedSaveIsOnDiskWhicheverWayTheProgramEnds) {
    struct Case {
        const char* way;
        int exit_code;
    };
    for (const Case c : {Case{"escape", 0}, Case{"interrupt", 130}}) {
        SCOPED_TRACE(c.way);
        velmorin::testing::TempUserData data;
        EXPECT_EQ(run_probe(c.way), c.exit_code);
        EXPECT_EQ(data.read("Settings"), R"({"music_volume":0.25,"effects_volume":1.0,"language":"English"})");
        for (int i = 0; i < 100; ++i) {
            // The letter tells neighbouring files apart: file 27 must hold 16384 times 'b', as 27
            // % 26 is 1.
            EXPECT_EQ(data.read("Extra" + std::to_string(i)), std::string(16 * 1024, 'a' + i % 26)) << i;
        }
        // The settings file plus the 100 extra ones.
        EXPECT_EQ(data.file_count(), 101u) << "no temporary file is left behind";
    }
}

}  // namespace
