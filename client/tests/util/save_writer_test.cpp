// The save writer thread: the latest text wins, shutdown loses nothing, failures come back once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_user_data.hpp"
#include "util/save_writer.hpp"

namespace velmorin::util {
namespace {

using testing::TempUserData;

TEST(SaveWriter, TheLatestTextOfEachFileWinsAndNoTemporaryFileStays) {
    TempUserData data;
    SaveWriter writer;
    for (int i = 0; i <= 500; ++i) {
        writer.save("Settings", "settings " + std::to_string(i));
        if (i % 2 == 0) writer.save("SquadResource", "squads " + std::to_string(i));
    }
    // Waits for the queued texts, so the files can be read right after it.
    EXPECT_TRUE(writer.flush().empty());
    EXPECT_EQ(data.read("Settings"), "settings 500");
    EXPECT_EQ(data.read("SquadResource"), "squads 500");
    EXPECT_EQ(data.file_count(), 2u);
    // The loop makes 501 + 251 = 752 saves, so this bound holds only if at least one text was
    // replaced before it was written.
    EXPECT_LE(writer.writes_done(), 751u);
}

TEST(SaveWriter, ShutdownWritesWhatIsQueuedAndLaterSavesStillLand) {
    TempUserData data;
    SaveWriter writer;
    writer.save("Tutorial", "pending");
    writer.save("Tutorial", "done");
    // No flush comes first: shutdown itself has to write the queued text before the thread ends.
    EXPECT_TRUE(writer.shutdown().empty());
    EXPECT_EQ(data.read("Tutorial"), "done");
    writer.save("Settings", "{}");  // after the thread: written on the caller's thread
    EXPECT_EQ(data.read("Settings"), "{}");
    EXPECT_TRUE(writer.shutdown().empty());
}

// Puts a plain file where the data folder should be, so creating the folder fails, even for root.
void block_the_folder(const TempUserData& data) {
    std::filesystem::create_directories(data.folder().parent_path());
    std::ofstream(data.folder()) << "not a folder";
}

TEST(SaveWriter, AFailedWriteIsReportedOnceWithItsStopMessage) {
    TempUserData data;
    block_the_folder(data);
    SaveWriter writer;
    writer.save("Settings", "{}");
    const std::vector<std::string> failures = writer.flush();
    ASSERT_EQ(failures.size(), 1u);
    // A prefix check, as the rest of the message depends on the system's error text.
    EXPECT_EQ(failures[0].rfind("Can't create directory.: ", 0), 0u) << failures[0];
    // The flush already handed the failure over, so nothing is left to report twice.
    EXPECT_TRUE(writer.take_failures().empty());
}

}  // namespace
}  // namespace velmorin::util
