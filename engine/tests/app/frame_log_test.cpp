#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/app/frame_phases.hpp"
#include "engine/log/log.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {
void add_own_part(ResMut<FramePhases> phases) { phases->add("test.part", 1.5); }
void add_own_note(ResMut<FramePhases> phases) { phases->note("test.note", "drawn"); }

std::filesystem::path log_path(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

void open_log(App& app, const std::filesystem::path& path) {
    auto log = FrameLog::open(path.string());
    ASSERT_TRUE(log);
    app.world().insert_resource(*log);
}

// The text of `key` in a frame's line, e.g. field(line, "app") for " app=4242-1 ".
std::string field(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

// The measuring scripts read these lines: a frame's number, times, every schedule, the parts and notes systems add.
TEST(FrameLog, WritesOneLinePerFrameWithEverySchedulesTimeAndAddedParts) {
    const auto path = log_path("velmorin-frame-log");
    std::filesystem::remove(path);
    const double before_ms = monotonic_ms();
    {
        App app;
        app.add_systems(Update, add_own_part);
        app.add_systems(Last, add_own_note);
        auto log = FrameLog::open(path.string());
        ASSERT_TRUE(log);
        app.world().insert_resource(*log);
        run_frames(app, 3);
    }
    const double after_ms = monotonic_ms();
    const auto lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind("frame=" + std::to_string(i) + " start_ms=", 0), 0u);
        for (const char* key : {" update_ms=", " cpu_ms=", " main_cpu_ms=", " app=", " First=", " PreUpdate=",
                                " StateTransition=", " Update=", " PostUpdate=", " Last=", " Render="})
            EXPECT_NE(lines[i].find(key), std::string::npos) << key;
        // Once a frame, not carried over from the frames before.
        EXPECT_EQ(lines[i].find(" test.part=1.500"), lines[i].rfind(" test.part="));
        EXPECT_NE(lines[i].find(" test.part=1.500"), std::string::npos);
        EXPECT_EQ(lines[i].find(" test.note="), lines[i].rfind(" test.note="));
        EXPECT_EQ(field(lines[i], "test.note"), "drawn");
        // On the clock another program reads: the frame lies within the time the app ran.
        const double start = std::stod(field(lines[i], "clock_ms")), update = std::stod(field(lines[i], "update_ms"));
        EXPECT_GE(start, before_ms);
        EXPECT_LE(start + update, after_ms);
    }
    EXPECT_EQ(lines[0].find("start_ms=0.000 "), lines[0].find("start_ms="));

    log::CaptureLogs logs;
    EXPECT_FALSE(FrameLog::open((path / "no-such-folder" / "frames.log").string()));
    EXPECT_TRUE(logs.contains("cannot write the frame log"));
}

// Each program or app that opens the log appends its own lines, told apart by their app, each numbered and
// timed from its own first frame.
TEST(FrameLog, ASecondAppOpeningTheSameLogKeepsTheFirstsLines) {
    const auto path = log_path("velmorin-frame-log-shared");
    std::filesystem::remove(path);
    ASSERT_EQ(::setenv("VELMORIN_FRAME_LOG", path.c_str(), 1), 0);
    for (int round = 0; round < 2; ++round) {
        App app;
        run_frames(app, 2 + round);
    }
    ::unsetenv("VELMORIN_FRAME_LOG");
    const auto lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 5u);
    const std::string first = field(lines[0], "app"), second = field(lines[2], "app");
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
    const std::vector<std::pair<std::string, int>> expected = {{first, 0}, {first, 1}, {second, 0}, {second, 1},
                                                               {second, 2}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(field(lines[i], "app"), expected[i].first);
        EXPECT_EQ(lines[i].rfind("frame=" + std::to_string(expected[i].second) + " ", 0), 0u);
    }
    EXPECT_EQ(lines[2].find("start_ms=0.000 "), lines[2].find("start_ms="));
}

// Frames run untimed until a log is there; from then on each frame is a line, numbered as the app counts.
TEST(FrameLog, ALogInsertedLaterStartsAtTheCurrentFrame) {
    const auto path = log_path("velmorin-frame-log-late");
    std::filesystem::remove(path);
    {
        App app;
        app.add_systems(Update, add_own_part);
        run_frames(app, 2);
        EXPECT_TRUE(app.world().resource<FramePhases>().phases.size() <= 1u);  // only the part the system adds
        open_log(app, path);
        run_frames(app, 2);
    }
    const auto lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("frame=2 start_ms=0.000 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("frame=3 ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" Update="), std::string::npos) << lines[1];
}
