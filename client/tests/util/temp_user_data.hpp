#pragma once

// A throw-away user data folder for one test: XDG_CONFIG_HOME points into a
// fresh temporary folder for the test's lifetime, never at the real one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace velmorin::testing {

class TempUserData {
public:
    TempUserData() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmorin-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_ = old;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    TempUserData(const TempUserData&) = delete;
    TempUserData& operator=(const TempUserData&) = delete;
    ~TempUserData() {
        if (previous_) {
            setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path folder() const { return root_ / "velmorin"; }
    bool exists(const std::string& key) const { return std::filesystem::exists(folder() / key); }

    std::string read(const std::string& key) const {
        std::ifstream in(folder() / key, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void write(const std::string& key, const std::string& content) const {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() / key, std::ios::binary) << content;
    }

    std::size_t file_count() const {
        if (!std::filesystem::exists(folder())) return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()),
                                                      std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

namespace detail {

inline bool write_proc_file(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole;
}

}  // namespace detail

// Makes `folder` read-only for the rest of this process, root included: a read-only bind
// of it in a mount namespace of the process's own (and, without root, a user namespace).
// Nothing outside the process sees it. Call it before any thread starts (a death test's
// child); returns what failed, if anything.
inline std::optional<std::string> make_read_only_for_this_process(const std::filesystem::path& folder) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const auto failed = [](const char* step) { return std::string(step) + ": " + std::strerror(errno); };
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed("unshare");
        if (!detail::write_proc_file("/proc/self/setgroups", "deny") ||
            !detail::write_proc_file("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !detail::write_proc_file("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return failed("id maps");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("private mounts");
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return failed("bind");
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return failed("read-only remount");
    return std::nullopt;
}

// Writes of more than `bytes` to any file fail from now on in this process (EFBIG in place of
// a full disk's ENOSPC), root included. Leave room for what the process writes to its own
// captured output.
inline void limit_file_size_for_this_process(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace velmorin::testing
