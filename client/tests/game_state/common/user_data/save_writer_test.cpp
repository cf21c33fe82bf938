// Saves through the writer thread: the latest text wins, an exit loses nothing,
// and a failed write stops the program from the frame thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>

#include "engine/app/app.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "temp_user_data.hpp"
#include "util/save_writer.hpp"

namespace velmorin::game_state::common {
namespace {

using testing::TempUserData;

TEST(SaveWriter, TheLatestTextOfEachFileWinsAndNoTemporaryFileStays) {
    TempUserData data;
    util::SaveWriter writer;
    for (int i = 0; i <= 500; ++i) {
        writer.save("Settings", "settings " + std::to_string(i));
        if (i % 2 == 0) writer.save("SquadResource", "squads " + std::to_string(i));
    }
    EXPECT_TRUE(writer.flush().empty());
    EXPECT_EQ(data.read("Settings"), "settings 500");
    EXPECT_EQ(data.read("SquadResource"), "squads 500");
    EXPECT_EQ(data.file_count(), 2u);
    EXPECT_LE(writer.writes_done(), 751u);
}

// Saves made in the frame that asks for the exit, and the frames before it, are on
// disk when the frame ends, whichever way the program then leaves.
TEST(SaveWriter, AnExitFrameWaitsForEveryQueuedSave) {
    TempUserData data;
    engine::App app;
    app.add_plugin(UserDataWriterPlugin{});
    app.insert_resource(SettingsResource{0.5f, 1.0f, Language::English});
    app.add_systems(engine::Update, save_settings);
    app.update();
    app.world().resource_mut<SettingsResource>()->music_volume = 0.3f;
    app.world().write_message(engine::AppExit::success());
    app.update();
    // no flush by the test: the frame itself waited
    EXPECT_EQ(data.read("Settings"), R"({"music_volume":0.3,"effects_volume":1.0,"language":"English"})");
}

TEST(SaveWriter, ShutdownWritesWhatIsQueuedAndLaterSavesStillLand) {
    TempUserData data;
    util::SaveWriter writer;
    writer.save("Tutorial", "pending");
    writer.save("Tutorial", "done");
    EXPECT_TRUE(writer.shutdown().empty());
    EXPECT_EQ(data.read("Tutorial"), "done");
    writer.save("Settings", "{}");  // after the thread: written on the caller's thread
    EXPECT_EQ(data.read("Settings"), "{}");
    EXPECT_TRUE(writer.shutdown().empty());
}

// A user data folder that is a plain file cannot be created.
void block_the_folder(const TempUserData& data) {
    std::filesystem::create_directories(data.folder().parent_path());
    std::ofstream(data.folder()) << "not a folder";
}

TEST(SaveWriterDeathTest, AFailedWriteStopsTheProgramOnTheFrameThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TempUserData data;
            block_the_folder(data);
            engine::App app;
            app.add_plugin(UserDataWriterPlugin{});
            app.world().resource<UserDataWriterResource>().writer->save("Settings", "{}");
            // no exit asked: the failure comes back on its own within a few frames
            for (int i = 0; i < 5000; ++i) {
                app.update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        "Can't create directory\\.");
}

TEST(SaveWriter, AFailedWriteIsReportedOnceWithItsStopMessage) {
    TempUserData data;
    block_the_folder(data);
    util::SaveWriter writer;
    writer.save("Settings", "{}");
    const std::vector<std::string> failures = writer.flush();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("Can't create directory.: ", 0), 0u) << failures[0];
    EXPECT_TRUE(writer.take_failures().empty());
}

}  // namespace
}  // namespace velmorin::game_state::common
