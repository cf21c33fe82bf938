// The save writer in the frame: an exit frame loses nothing, and a failed write
// stops the program from the frame thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include "engine/app/app.hpp"
#include "game_state/common/user_data/user_data_savers.hpp"
#include "temp_user_data.hpp"
#include "util/save_writer.hpp"

namespace velmorin::game_state::common {
namespace {

using testing::TempUserData;

// Saves made in the frame that asks for the exit, and the frames before it, are on
// disk when the frame ends, whichever way the program then leaves.
TEST(SavesInTheFrame, AnExitFrameWaitsForEveryQueuedSave) {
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

// A user data folder that is a plain file cannot be created.
void block_the_folder(const TempUserData& data) {
    std::filesystem::create_directories(data.folder().parent_path());
    std::ofstream(data.folder()) << "not a folder";
}

TEST(SavesInTheFrameDeathTest, AFailedWriteStopsTheProgramOnTheFrameThread) {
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

}  // namespace
}  // namespace velmorin::game_state::common
