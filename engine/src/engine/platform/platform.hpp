#pragma once
// Operating-system services the game needs, behind one header.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/result.hpp"

namespace engine::platform {

// Blocks the interrupt signals (SIGINT, SIGTERM, SIGHUP) in the calling thread,
// which must run before any other thread starts so that every thread inherits
// the mask, and waits for them on a thread of its own. On a signal,
// `on_interrupt` runs there and the process ends at once with code 130.
Result<void> install_interrupt_handler(std::function<void()> on_interrupt);

std::optional<std::string> env_var(const char* name);
std::filesystem::path temp_dir();
std::optional<std::filesystem::path> current_exe();
int process_id();

// The folder for files a program may lose and remake: $XDG_CACHE_HOME when it is an absolute
// path, else ~/.cache; nothing without either.
std::optional<std::filesystem::path> cache_dir_from(const char* xdg_cache_home, const char* home);

// Writes `content` to a new file beside `path`, flushed to the disk, then renames it over `path`:
// a reader finds the old file or the new one whole. The folder must exist; on failure nothing is
// left beside the old file.
std::error_code write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Gives the system back the free pages the allocator holds: memory freed by other threads stays in
// their arenas, and an arena shrinks only from its top. Takes milliseconds: for a moment nobody
// watches a frame.
void release_free_memory();

// Allocations of `bytes` and more get pages of their own, given back the moment they are freed. glibc
// otherwise raises that size to the largest block freed so far: once a render target of 28 MiB has
// gone, buffers up to that size settle in the arenas of whichever threads made them, and stay.
// Each arena also keeps up to `kept_free_bytes` free at its top for its thread's next allocations:
// with the size pinned, glibc would hand back everything above 128 KiB at each free, and a thread
// that frees a frame's worth each frame (the software device's queue thread: every frame's binned
// scene) would fault the same pages in again every frame. release_free_memory() still hands it back.
// Call it early: what is already allocated stays where it is.
inline constexpr std::size_t kept_free_bytes = std::size_t(4) << 20;
void map_allocations_from(std::size_t bytes);

// The process's resident memory in bytes, where the system tells it.
std::optional<std::uint64_t> resident_bytes();

// A random (version 4) UUID in its 36-character lower-case form.
std::string uuid_v4();

// Starts `program` with `args`, inheriting the environment, the working
// folder and the standard streams, in a session of its own, without waiting.
// No shell is involved: arguments are passed as they are.
Result<void> spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace engine::platform
