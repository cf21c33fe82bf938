/*
 * Checks the user data store against a real folder on disk: where the folder lies, what a read
 * returns, when a save touches the file, and which failures end the process. Tests that read or
 * save build a TempUserData first, and user_data_dir() then points into its folder, so they write
 * files behind the store's back and compare. Reads and saves share one memory of the bytes last
 * seen, which makes the order of calls inside a test part of what it checks. Failures are expected
 * as process deaths with a message, and the test process afterwards inspects what the dead child
 * left on disk.
 */
#include "util/user_data.hpp"

#include "temp_user_data.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace velmorin::util {
namespace {

using testing::TempUserData;

// Writes past 256 bytes fail; the limit leaves room for the death message, which goes to a file too.
void limit_file_size() { testing::limit_file_size_for_this_process(256); }

// A write replaces the file by another one: the same inode means nothing was written.
ino_t inode_of(const std::filesystem::path& path) {
    struct stat info {};
    // Zero stands for a missing file, so a save that creates the file also shows up as a changed
    // number.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(UserDataDir, FolderFromEnvironment) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    // Only absolute paths count: "relative/cfg" is passed over in favour of the home folder, and
    // with "cfg" and "home/ann" both relative there is no folder at all. An empty value acts like
    // an unset one.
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
    // The statement runs in a child process, so unsetting the variables there leaves the
    // environment of the other tests alone.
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

    // This read must come before the first save, since it also shows that a missing file is
    // reported as an error value and not by stopping the process.
    UserDataContent missing = read_user_data("Settings");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(data.folder())) << "reading must not create the folder";

    save_user_data("Settings", "first");
    // The second text is shorter than the first on purpose: writing over the old bytes in place
    // would leave "2ndst".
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
    // A zero byte in the middle catches code that treats the content as a C string, which would
    // stop after 5000 of the 10000 bytes.
    large[5000] = '\0';
    save_user_data("SquadResource", large);
    UserDataContent content = read_user_data("SquadResource");
    ASSERT_TRUE(content);
    EXPECT_EQ(content.value(), large);
}

// A save of the bytes this run last read from or wrote to the file writes nothing; a missing file
// is always written.
TEST(UserData, ASaveOfTheBytesTheFileHoldsWritesNothing) {
    struct Case {
        const char* name;
        // Brings file and store into the state under test. A plain function pointer is enough
        // because the lambdas capture nothing.
        void (*before)(const TempUserData&);
        std::string saved;
        bool written;
    };
    const auto read = [](const TempUserData& data) {
        data.write("Settings", "same");
        // ASSERT_TRUE returns from the lambda only, so after a failure here the loop below still
        // goes on with its save and checks.
        ASSERT_TRUE(read_user_data("Settings"));
    };
    const Case cases[] = {
        {"the bytes read", read, "same", false},
        {"other bytes than read", read, "other", true},
        {"the bytes written", [](const TempUserData&) { save_user_data("Settings", "same"); }, "same", false},
        {"bytes written, then others read",
         [](const TempUserData& data) {
             save_user_data("Settings", "same");
             data.write("Settings", "outside");
             ASSERT_TRUE(read_user_data("Settings"));
         },
         "same", true},
        {"the bytes read, then the file gone",
         [](const TempUserData& data) {
             data.write("Settings", "same");
             ASSERT_TRUE(read_user_data("Settings"));
             std::filesystem::remove(data.folder() / "Settings");
         },
         "same", true},
        {"a file never read", [](const TempUserData& data) { data.write("Settings", "same"); }, "same", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempUserData data;
        c.before(data);
        // Taken after the preparation and before the save, so only the save under test can change
        // it. In the case of the removed file it is 0, and any new file counts as written.
        const ino_t before = inode_of(data.folder() / "Settings");
        save_user_data("Settings", c.saved);
        EXPECT_EQ(data.read("Settings"), c.saved);
        EXPECT_EQ(inode_of(data.folder() / "Settings") != before, c.written);
    }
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
    // A directory with something in it cannot be replaced by a file, so the save fails at its last
    // step, after the new content was written.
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
    // Both keys would lead out of the folder. Saving and reading are tried separately, as each has
    // to refuse such a key.
    EXPECT_DEATH(save_user_data("../Settings", "{}"), "Invalid user data key");
    EXPECT_DEATH(read_user_data(".."), "Invalid user data key");
}

}  // namespace
}  // namespace velmorin::util
