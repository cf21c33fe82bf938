#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/app/frame_phases.hpp"
#include "engine/log/log.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {
void add_own_part(ResMut<FramePhases> phases) { phases->add("test.part", 1.5); }

std::filesystem::path log_path(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

void open_log(App& app, const std::filesystem::path& path) {
    auto log = FrameLog::open(path.string());
    ASSERT_TRUE(log);
    app.world().insert_resource(*log);
}

std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

// The measuring scripts read these lines: a frame's number, times, every schedule and the parts systems add.
TEST(FrameLog, WritesOneLinePerFrameWithEverySchedulesTimeAndAddedParts) {
    const auto path = std::filesystem::temp_directory_path() / ("velmorin-frame-log-" + std::to_string(::getpid()));
    {
        App app;
        app.add_systems(Update, add_own_part);
        auto log = FrameLog::open(path.string());
        ASSERT_TRUE(log);
        app.world().insert_resource(*log);
        run_frames(app, 3);
    }
    const auto lines = lines_of(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].rfind("frame=" + std::to_string(i) + " start_ms=", 0), 0u);
        for (const char* key : {" update_ms=", " cpu_ms=", " main_cpu_ms=", " First=", " PreUpdate=",
                                " StateTransition=", " Update=", " PostUpdate=", " Last=", " Render="})
            EXPECT_NE(lines[i].find(key), std::string::npos) << key;
        // Once a frame, not carried over from the frames before.
        EXPECT_EQ(lines[i].find(" test.part=1.500"), lines[i].rfind(" test.part="));
        EXPECT_NE(lines[i].find(" test.part=1.500"), std::string::npos);
    }
    EXPECT_EQ(lines[0].find("start_ms=0.000 "), lines[0].find("start_ms="));

    log::CaptureLogs logs;
    EXPECT_FALSE(FrameLog::open((path / "no-such-folder" / "frames.log").string()));
    EXPECT_TRUE(logs.contains("cannot write the frame log"));
}

// Frames run untimed until a log is there; from then on each frame is a line, numbered as the app counts.
TEST(FrameLog, ALogInsertedLaterStartsAtTheCurrentFrame) {
    const auto path = log_path("velmorin-frame-log-late");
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
