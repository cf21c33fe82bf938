#include "util/user_data.hpp"

#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace velmorin::util {
namespace {

using testing::TempUserData;

// Writes past 256 bytes fail with EFBIG instead of raising SIGXFSZ; the limit
// leaves room for the death message, which goes to a file too.
void limit_file_size() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{256, 256};
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(UserDataDir, FolderFromEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/ann", "/cfg/velmorin"},
        {"relative/cfg", "/home/ann", "/home/ann/.config/velmorin"},
        {"", "/home/ann", "/home/ann/.config/velmorin"},
        {nullptr, "/home/ann", "/home/ann/.config/velmorin"},
        {"/cfg", nullptr, "/cfg/velmorin"},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"cfg", "home/ann", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(user_data_dir_from(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "<unset>") << " / " << (c.home ? c.home : "<unset>");
    }
}

TEST(UserDataDirDeathTest, NoUsableHomeStops) {
    EXPECT_DEATH(
        {
            unsetenv("XDG_CONFIG_HOME");
            unsetenv("HOME");
            user_data_dir();
        },
        "You should have a base dir\\.");
}

TEST(UserData, FirstRunReadsNothingThenSaveCreatesFolderAndFile) {
    TempUserData data;
    EXPECT_EQ(user_data_dir(), data.folder());

    UserDataContent missing = read_user_data("Settings");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(data.folder())) << "reading must not create the folder";

    save_user_data("Settings", "first");
    save_user_data("Settings", "2nd");
    EXPECT_EQ(data.read("Settings"), "2nd") << "a save replaces the whole file";
    EXPECT_EQ(data.file_count(), 1u) << "no temporary file is left behind";

    UserDataContent content = read_user_data("Settings");
    ASSERT_TRUE(content);
    EXPECT_EQ(content.value(), "2nd");
}

TEST(UserData, ReadsEmptyAndBinaryContentWhole) {
    TempUserData data;
    data.write("Tutorial", "");
    UserDataContent empty = read_user_data("Tutorial");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    std::string large(10000, 'x');
    large[5000] = '\0';
    save_user_data("SquadResource", large);
    UserDataContent content = read_user_data("SquadResource");
    ASSERT_TRUE(content);
    EXPECT_EQ(content.value(), large);
}

TEST(UserDataDeathTest, FailedWriteKeepsTheOldFile) {
    TempUserData data;
    save_user_data("Settings", "old");
    EXPECT_DEATH(
        {
            limit_file_size();
            save_user_data("Settings", std::string(4096, 'x'));
        },
        "Couldn't write the user data\\.");
    EXPECT_EQ(data.read("Settings"), "old");
    EXPECT_EQ(data.file_count(), 1u);
}

TEST(UserDataDeathTest, FailedReplaceStopsAndLeavesNoTemporaryFile) {
    TempUserData data;
    std::filesystem::create_directories(data.folder() / "Settings" / "inside");
    EXPECT_DEATH(save_user_data("Settings", "{}"), "Couldn't write the user data\\.");
    EXPECT_EQ(data.file_count(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(data.folder() / "Settings"));
}

TEST(UserDataDeathTest, FolderThatCannotBeCreatedStops) {
    TempUserData data;
    std::filesystem::remove_all(data.folder());
    // A plain file where the folder should be.
    std::ofstream(data.folder()) << "x";
    EXPECT_DEATH(save_user_data("Settings", "{}"), "Can't create directory\\.");
}

TEST(UserDataDeathTest, KeyMustNameOneFileInTheFolder) {
    TempUserData data;
    EXPECT_DEATH(save_user_data("../Settings", "{}"), "Invalid user data key");
    EXPECT_DEATH(read_user_data(".."), "Invalid user data key");
}

}  // namespace
}  // namespace velmorin::util
