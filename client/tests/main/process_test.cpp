// The real program as a process: exit codes and the log lines around them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An exit code of -1 means none was collected: the pipe could not be made, or the program had to
// be killed. Both output streams end up in err.
struct ProcessRun {
    int exit_code = -1;
    std::string err;
};

// Starts the program; once its standard error holds `wait_for`, sends `signal`.
ProcessRun run_program(std::vector<std::string> args, const std::string& wait_for = "", int signal_number = 0,
                std::vector<std::string> env = {}) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // putenv keeps the pointer instead of copying, which works because env outlives the call
        // to execv.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        std::string program = VELMORIN_PROGRAM;
        argv.push_back(program.data());
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent must drop its write end, or read would never report the end of the stream and the
    // loop would last the full 20 seconds.
    close(pipe_fds[1]);
    ProcessRun run;
    bool signalled = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{pipe_fds[0], POLLIN, 0};
        // The 50 ms limit lets the loop recheck the deadline while the program is silent.
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.err.append(buffer, std::size_t(n));
        }
        // Searches all the text so far, so a marker split across two reads is still found. The
        // signal goes out once.
        if (signal_number && !signalled && !wait_for.empty() && run.err.find(wait_for) != std::string::npos) {
            kill(pid, signal_number);
            signalled = true;
        }
    }
    close(pipe_fds[0]);
    int status = 0;
    // The stream closes as the process ends; give it a moment to be reaped.
    pid_t reaped = 0;
    // Waits up to 500 times 10 ms, about 5 seconds, before the program is killed and reaped with
    // exit_code left at -1.
    for (int i = 0; i < 500 && reaped == 0; ++i) {
        reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == 0) usleep(10'000);
    }
    if (reaped == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    // A death by signal is reported the way shells do it: SIGTERM, 15, gives 143.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace

TEST(Program, CommandLineExitCodes) {
    EXPECT_EQ(run_program({"--help"}).exit_code, 0);
    ProcessRun version = run_program({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.err.find("0.1.0"), std::string::npos);
    ProcessRun bad = run_program({"--port", "-1"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err.find("Starting client !"), std::string::npos);
    EXPECT_EQ(run_program({"--bogus"}).exit_code, 2);
}

TEST(Program, InterruptEndsWith130AndNoFarewell) {
    ProcessRun run = run_program({}, "Ctrl+C handler installed", SIGINT, {"VELMORIN_LOG=error", "VELMORIN_LOG_STYLE=never"});
    EXPECT_EQ(run.exit_code, 130);
    // The program's own target logs at trace whatever the filter says.
    EXPECT_NE(run.err.find("INFO  velmorin] Starting client !"), std::string::npos) << run.err;
    // An unhandled SIGINT would also come out as 130, so this line is what shows that the handler
    // ran.
    EXPECT_NE(run.err.find("Ctrl+C received, bye dear friend..."), std::string::npos);
    // The search is case sensitive, so the lowercase "bye" in the interrupt message does not
    // match.
    EXPECT_EQ(run.err.find("Bye dear friend..."), std::string::npos);
    EXPECT_EQ(run.err.find("See you later"), std::string::npos);
}

TEST(Program, TerminateIsAnInterruptToo) {
    ProcessRun run = run_program({}, "Ctrl+C handler installed", SIGTERM);
    // A plain death by SIGTERM would give 143, so 130 shows the program chose its own exit code.
    EXPECT_EQ(run.exit_code, 130);
}

// A display that cannot be opened is a failure, never reported as success.
TEST(Program, NoDisplayEndsWithAFailure) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/velmorin-process-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ProcessRun run = run_program({}, "", 0,
                                 {"DISPLAY=:7913", "SDL_VIDEODRIVER=x11", "VELMORIN_LOG_STYLE=never",
                                  std::string("XDG_CONFIG_HOME=") + folder});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("ERROR engine::window] "), std::string::npos) << run.err;
    std::filesystem::remove_all(folder);
}
