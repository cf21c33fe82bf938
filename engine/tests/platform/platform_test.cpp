/*
 * Runs the platform helpers against the real system: identifiers, child processes, the environment
 * and files. Tests that write to disk use names with the process id under the temporary folder, so
 * runs side by side do not collide, and clear leftovers before and after. The cache folder rule
 * takes its variables as arguments, so it is tested without changing the environment.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include "engine/platform/platform.hpp"

using namespace engine;

TEST(Platform, UuidsAreVersion4AndDistinct) {
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant bits. Upper-case digits fail.
    std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = platform::uuid_v4();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Platform, SpawnDetachedPassesArgumentsWithoutAShell) {
    auto out = platform::temp_dir() / ("velmorin-spawn-" + std::to_string(platform::process_id()));
    std::filesystem::remove(out);
    // A shell would expand these; the program must receive them as written.
    auto started = platform::spawn_detached("/bin/sh", {"-c", "printf '%s' \"$0\" > \"$1\"", "$(echo no)*", out.string()});
    ASSERT_TRUE(started.has_value()) << started.error();
    std::string text;
    // The child is detached and cannot be waited for, so the file is polled for about two seconds.
    // It may exist while still empty, so only text ends the loop.
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "$(echo no)*");
    std::filesystem::remove(out);
    // A program that cannot be started must be reported to the caller, not lost in the child.
    EXPECT_FALSE(platform::spawn_detached("/nonexistent/program", {}).has_value());
}

TEST(Platform, CurrentExeAndEnvironment) {
    auto exe = platform::current_exe();
    ASSERT_TRUE(exe.has_value());
    // This is the test program's own file name, so renaming the program means changing it here.
    EXPECT_EQ(exe->filename(), "engine_platform_tests");
    EXPECT_FALSE(platform::env_var("VELMORIN_SURELY_UNSET_VARIABLE").has_value());
}

TEST(Platform, CacheFolderIsAnAbsoluteXdgCacheHomeElseUnderHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    for (const Case& c : {Case{"/var/cache/me", "/home/me", "/var/cache/me"},
                          Case{"relative/cache", "/home/me", "/home/me/.cache"},
                          Case{"", "/home/me", "/home/me/.cache"}, Case{nullptr, "/home/me", "/home/me/.cache"},
                          Case{nullptr, "home/me", std::nullopt}, Case{nullptr, nullptr, std::nullopt}}) {
        EXPECT_EQ(platform::cache_dir_from(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(Platform, AnAtomicWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    const auto folder = platform::temp_dir() / ("velmorin-atomic-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto file = folder / "kept";
    const auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string large(1 << 20, 'x');
    // The empty text comes after the megabyte on purpose: old bytes left in place would show up in
    // the read.
    for (const std::string& content : {std::string("first"), large, std::string()}) {
        // The result is true on an error, so false means success.
        EXPECT_FALSE(platform::write_file_atomically(file, content));
        EXPECT_EQ(read(), content);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    }
    // Into a folder that is not there: an error, and the old file untouched.
    EXPECT_TRUE(platform::write_file_atomically(folder / "missing" / "kept", "lost"));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    std::filesystem::remove_all(folder);
}
