/*
 * Reads and replaces whole files, each named by a key, in the user's own data folder. One record
 * shared by the whole process keeps the bytes last read from or written to each path. A read or a
 * write first empties that record and takes a mark, then does its file work, then stores the bytes
 * under the mark; a write whose bytes are already recorded is skipped. Errors of the file work
 * come back as results, while a bad key, a missing base folder or a failed `save_user_data` stops
 * the program.
 */
#include "util/user_data.hpp"

#include "util/stop.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmorin::util {
namespace {

constexpr std::string_view folder_name = "velmorin";

// Some failures leave errno at 0; they must still count as failures.
std::error_code last_errno() {
    // Callers set errno to 0 before their first call, so a value left by earlier work is not
    // reported as theirs.
    int code = errno;
    return {code != 0 ? code : EIO, std::generic_category()};
}

// A key names one file inside the folder; anything that could leave it is a
// programming error.
void check_key(std::string_view key) {
    // Both separators are refused on every platform, so a key is valid everywhere or nowhere. A
    // NUL inside the key would cut the path short once it is passed as a C string.
    if (key.empty() || key == "." || key == ".." || key.find_first_of("/\\") != std::string_view::npos ||
        key.find('\0') != std::string_view::npos) {
        stop_program(std::string("Invalid user data key: ") + std::string(key));
    }
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    // Windows paths are wide strings, so the mode must be widened too; this copies it one
    // character at a time, which suits plain ASCII modes.
    std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

#ifdef _WIN32
std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
    PWSTR raw = nullptr;
    HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && raw != nullptr) path = std::filesystem::path(raw);
    // The system allocates the string and the caller frees it, after a failure too; a null pointer
    // is accepted. The path made above holds its own copy.
    CoTaskMemFree(raw);
    return path;
}
#endif

// The bytes each file held when this run last read or wrote it. Reads happen on
// the frame thread, writes on the save writer's: each change of a file's record
// bears a new mark, and a read records what it read only if nothing was recorded
// for that file while it read.
class KnownContents {
public:
    // Forgets the file's bytes; the mark to record a read with.
    std::uint64_t forget(const std::filesystem::path& path) {
        std::lock_guard guard(lock_);
        Known& known = contents_[path];
        known.content.reset();
        // The newest mark wins. If a read takes mark 1 and a write then takes mark 2, the read's
        // late `remember` with 1 is dropped and the written bytes stay recorded.
        return ++known.mark;
    }
    void remember(const std::filesystem::path& path, std::string_view content, std::uint64_t mark) {
        std::lock_guard guard(lock_);
        Known& known = contents_[path];
        if (known.mark == mark) known.content = std::string(content);
    }
    bool holds(const std::filesystem::path& path, std::string_view content) const {
        std::lock_guard guard(lock_);
        auto known = contents_.find(path);
        // An empty optional equals no content, not even an empty one, so a forgotten file always
        // counts as different.
        return known != contents_.end() && known->second.content == content;
    }

private:
    struct Known {
        std::optional<std::string> content;
        std::uint64_t mark = 0;
    };
    mutable std::mutex lock_;
    std::map<std::filesystem::path, Known> contents_;
};

KnownContents& known_contents() {
    static KnownContents known;
    return known;
}

std::string unique_suffix() {
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    long pid = _getpid();
#else
    long pid = static_cast<long>(getpid());
#endif
    // The process id separates running programs and the counter separates calls within one:
    // process 4242 gets ".4242.0.tmp", then ".4242.1.tmp".
    return "." + std::to_string(pid) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Creates the file and returns the first error met. After an error the remaining steps are
// skipped, except the close, and a partial file may stay behind for the caller to remove.
std::error_code write_whole(const std::filesystem::path& path, std::string_view content) {
    errno = 0;
    // "x": never reuse a file someone else left under this name.
    std::FILE* file = open_file(path, "wbx");
    if (file == nullptr) return last_errno();
    std::error_code error;
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
        error = last_errno();
    }
    // The flush hands the C library's buffer to the system; the sync below can only push to the
    // disk what has got that far.
    if (!error && std::fflush(file) != 0) error = last_errno();
#ifndef _WIN32
    // The rename must not land before the data does.
    if (!error && fsync(fileno(file)) != 0) error = last_errno();
#else
    if (!error && _commit(_fileno(file)) != 0) error = last_errno();
#endif
    // A close can itself report a failed write, but must not replace an earlier error.
    if (std::fclose(file) != 0 && !error) error = last_errno();
    return error;
}

}  // namespace

std::optional<std::filesystem::path> user_data_dir_from(const char* xdg_config_home, const char* home) {
    if (xdg_config_home != nullptr) {
        // A relative or empty value is ignored: "cfg" with a home of "/home/u" gives
        // "/home/u/.config/velmorin".
        std::filesystem::path config(xdg_config_home);
        if (config.is_absolute()) return config / folder_name;
    }
    if (home == nullptr) return std::nullopt;
    std::filesystem::path home_path(home);
    if (!home_path.is_absolute()) return std::nullopt;
    return home_path / ".config" / folder_name;
}

std::filesystem::path user_data_dir() {
#ifdef _WIN32
    auto profile = known_folder(FOLDERID_Profile);
    auto roaming = known_folder(FOLDERID_RoamingAppData);
    auto local = known_folder(FOLDERID_LocalAppData);
    if (!profile || !roaming || !local) stop_program("You should have a base dir.");
    return *roaming / folder_name;
#else
    auto folder = user_data_dir_from(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!folder) stop_program("You should have a base dir.");
    return *folder;
#endif
}

UserDataContent read_user_data(std::string_view key) {
    check_key(key);
    const std::filesystem::path path = user_data_dir() / key;
    // Taken before the file is opened, so a write that starts during the read makes this mark
    // stale. If the read fails, nothing is recorded and the next write goes to the disk.
    const std::uint64_t mark = known_contents().forget(path);
    errno = 0;
    std::FILE* file = open_file(path, "rb");
    if (file == nullptr) return engine::unexpected(last_errno());
    std::string bytes;
    std::error_code error;
    char buffer[4096];
    for (;;) {
        std::size_t read = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, read);
        // A short read means the end or an error, and `ferror` tells which. A file of exactly 4096
        // bytes needs a second read, which returns 0.
        if (read < sizeof buffer) {
            if (std::ferror(file) != 0) error = last_errno();
            break;
        }
    }
    std::fclose(file);
    if (error) return engine::unexpected(error);
    known_contents().remember(path, bytes, mark);
    return bytes;
}

engine::Result<UserDataWrite, std::string> write_user_data_in(const std::filesystem::path& folder,
                                                              std::string_view key, std::string_view content) {
    check_key(key);
    const std::filesystem::path target = folder / key;
    // A file gone since counts as changed.
    std::error_code no_status;
    if (known_contents().holds(target, content) && std::filesystem::is_regular_file(target, no_status))
        return UserDataWrite::Unchanged;
    // Emptied before the disk is touched: if a later step fails, a retry with the same content is
    // not mistaken for unchanged.
    const std::uint64_t mark = known_contents().forget(target);

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return engine::unexpected("Can't create directory.: " + error.message());

    std::filesystem::path temporary = folder / (std::string(key) + unique_suffix());
    error = write_whole(temporary, content);
    // Replaces an existing target in one step; being in the same folder, the two names need no
    // copy between file systems.
    if (!error) std::filesystem::rename(temporary, target, error);
    if (error) {
        // A separate error code, so that the clean-up cannot overwrite the error to report.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return engine::unexpected("Couldn't write the user data.: " + error.message());
    }
    known_contents().remember(target, content, mark);
    return UserDataWrite::Written;
}

void save_user_data(std::string_view key, std::string_view content) {
    check_key(key);
    if (auto written = write_user_data_in(user_data_dir(), key, content); !written) stop_program(written.error());
}

}  // namespace velmorin::util
