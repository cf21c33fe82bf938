/*
 * Wraps Linux and POSIX services: termination signals, environment and paths, heap tuning, process
 * memory, UUIDs, starting programs and replacing files. The functions are mostly independent, but
 * the signal mask links two of them: the interrupt handler blocks signals in the calling thread,
 * and starting a program clears the mask for the child. Failures are mainly reported through the
 * return value.
 */
#include "engine/platform/platform.hpp"

#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <fcntl.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>

extern char** environ;

namespace engine::platform {

Result<void> install_interrupt_handler(std::function<void()> on_interrupt) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // New threads inherit this mask, so call this before starting others. A thread that leaves
    // these signals unblocked could receive one with its default action, ending the process
    // without the callback.
    if (int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) return unexpected(std::string(std::strerror(error)));
    try {
        std::thread([set, on_interrupt = std::move(on_interrupt)] {
            int signal_number = 0;
            if (sigwait(&set, &signal_number) != 0) {
                std::fputs("Critical system error while waiting for Ctrl-C\n", stderr);
                std::abort();
            }
            // Runs on an ordinary thread, not in a signal handler, so it may lock and allocate,
            // though the rest of the program is still running. `_exit` then skips static
            // destructors and stdio flushing. The status is 128 + SIGINT (2), used for all three
            // signals.
            if (on_interrupt) on_interrupt();
            _exit(130);
        }).detach();
    } catch (const std::system_error& e) {
        // With no thread waiting, signals left blocked would stay pending and Ctrl-C would do
        // nothing.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return unexpected(std::string(e.what()));
    }
    return {};
}

std::optional<std::string> env_var(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path temp_dir() {
    std::error_code ec;
    auto path = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : path;
}

std::optional<std::filesystem::path> current_exe() {
    std::error_code ec;
    // If the binary is deleted while running, Linux appends " (deleted)" to this target.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return path;
}

int process_id() { return int(getpid()); }

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void map_allocations_from(std::size_t bytes) {
#if defined(__GLIBC__)
    // Blocks of at least this size get their own mapping, which returns to the system when freed.
    // Setting either threshold also stops glibc adjusting them itself. `bytes` must fit in an int.
    mallopt(M_MMAP_THRESHOLD, int(bytes));
    mallopt(M_TRIM_THRESHOLD, int(kept_free_bytes));
#else
    (void)bytes;
#endif
}

std::optional<std::uint64_t> resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return std::nullopt;
    unsigned long long pages = 0, resident = 0;
    // The first two fields are total and resident size in pages; 2560 resident pages of 4096 bytes
    // make 10 MiB.
    const bool read = std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    std::fclose(statm);
    if (!read) return std::nullopt;
    return std::uint64_t(resident) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

std::string uuid_v4() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

Result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> all;
    all.push_back(program.string());
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer into `all`, which must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session detaches the child from the terminal's Ctrl-C and hangup. The mask set below
    // only takes effect with the SETSIGMASK flag.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    // The child starts with no signal blocked, whatever the parent blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    pid_t pid = 0;
    // The error is the return value, not errno.
    int error = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return unexpected("could not start " + program.string() + ": " + std::strerror(error));
    return {};
}

// A relative XDG path is ignored in favour of the home directory: "/home/u" gives
// "/home/u/.cache".
std::optional<std::filesystem::path> cache_dir_from(const char* xdg_cache_home, const char* home) {
    if (xdg_cache_home != nullptr) {
        std::filesystem::path cache(xdg_cache_home);
        if (cache.is_absolute()) return cache;
    }
    if (home == nullptr) return std::nullopt;
    std::filesystem::path home_path(home);
    if (!home_path.is_absolute()) return std::nullopt;
    return home_path / ".cache";
}

std::error_code write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temporary = path;
    // Placed beside the target so the rename stays within one directory and readers see the old
    // content or the new. The process id and counter keep concurrent writers apart, as in
    // "save.txt.4711.0.tmp".
    temporary += "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    // Takes the code by value, before `unlink` can change errno. Zero becomes EIO because a zero
    // error_code means success.
    const auto failed = [&temporary](int code) {
        unlink(temporary.c_str());
        return std::error_code(code != 0 ? code : EIO, std::generic_category());
    };
    // O_EXCL: never write into a file someone else left under this name.
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t n = write(file, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = errno;
            close(file);
            return failed(code);
        }
        // A write may take only part of the data, so the next one continues from here.
        written += static_cast<std::size_t>(n);
    }
    // The rename must not land before the data does.
    if (fsync(file) != 0) {
        // Saved first, since `close` may overwrite errno.
        const int code = errno;
        close(file);
        return failed(code);
    }
    if (close(file) != 0) return failed(errno);
    if (rename(temporary.c_str(), path.c_str()) != 0) return failed(errno);
    return {};
}

}  // namespace engine::platform
