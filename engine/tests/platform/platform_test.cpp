#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "engine/platform/platform.hpp"

using namespace engine;

TEST(Platform, UuidsAreVersion4AndDistinct) {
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
    for (int i = 0; i < 200 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "$(echo no)*");
    std::filesystem::remove(out);
    EXPECT_FALSE(platform::spawn_detached("/nonexistent/program", {}).has_value());
}

TEST(Platform, CurrentExeAndEnvironment) {
    auto exe = platform::current_exe();
    ASSERT_TRUE(exe.has_value());
    EXPECT_EQ(exe->filename(), "engine_platform_tests");
    EXPECT_FALSE(platform::env_var("VELMORIN_SURELY_UNSET_VARIABLE").has_value());
}
