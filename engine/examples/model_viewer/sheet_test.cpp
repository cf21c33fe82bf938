// Runs the viewer's contact sheet of the game's characters on lavapipe with
// validation on (a validation message fails the run) and checks the picture.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/loaders.hpp"
#include "sheet.hpp"

namespace {

// Runs the viewer through the shell, so `arguments` may carry redirections such as `2>/dev/null`.
// The status from `std::system` is a wait status, not an exit code, and has to be unpacked first.
// An abnormal end becomes -1, which matches none of the codes 0, 1 and 2 expected below.
int run(const std::string& arguments) {
    const std::string command = std::string(VIEWER_PATH) + " " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::byte> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = std::byte(chars[i]);
    return bytes;
}

TEST(ModelViewerSheet, DrawsEveryCharacterOfTheGameIntoOnePicture) {
    const std::string png = std::string(SHEET_DIR) + "/sheet.png";
    // A picture left by an earlier run would otherwise pass the checks below even if this run
    // wrote nothing.
    std::remove(png.c_str());
    ASSERT_EQ(run("--sheet " + png), 0);

    auto image = engine::decode_png(read_file(png), false);
    ASSERT_TRUE(image) << image.error();
    constexpr std::uint32_t characters = 22;  // 14 hero classes, 8 summons
    // With 6 clips of 3 moments the width is 112 + 18 * 128 = 2416, and 22 rows give a height of
    // 32 + 22 * 128 = 2848. A character added to the table changes the height, so the constant
    // above must follow.
    EXPECT_EQ(image->width, viewer::SheetLayout::width());
    EXPECT_EQ(image->height, viewer::SheetLayout::height(characters));

    // Models were drawn: the cells hold many colours, not the clear colour alone.
    std::set<std::uint32_t> colours;
    // Samples one pixel in seven (28 bytes at four bytes a pixel) and stops at 1000 distinct
    // colours, which keeps the set small on a picture of this size. Alpha is left out of the
    // packed key.
    for (std::size_t i = 0; i + 3 < image->data.size() && colours.size() < 1000; i += 4 * 7)
        colours.insert(std::uint32_t(image->data[i]) << 16 | std::uint32_t(image->data[i + 1]) << 8 |
                       std::uint32_t(image->data[i + 2]));
    EXPECT_GE(colours.size(), 200u);

    std::ifstream text(viewer::sheet_text_path(png));
    const std::string listing((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    for (const char* name : {"warrior", "ghost", "dragon_robot", "workbench"}) EXPECT_NE(listing.find(name), std::string::npos) << name;
    EXPECT_EQ(listing.find("Problem:"), std::string::npos) << listing;
}

TEST(ModelViewerSheet, RefusesMixedOrMissingArguments) {
    // Exit code 2 stands for a refused command line, as opposed to 1 in the next test, where the
    // arguments are fine but the output folder does not exist.
    for (const char* arguments : {"--sheet", "--sheet x.png some.glb", "--sheet x.png --frames 3", "--sheet x.png --screenshot y.png"})
        EXPECT_EQ(run(std::string(arguments) + " 2>/dev/null"), 2) << arguments;
}

TEST(ModelViewerSheet, FailsWhenThePictureCannotBeWritten) {
    EXPECT_EQ(run("--sheet /nonexistent-folder/sheet.png 2>/dev/null"), 1);
}

}  // namespace
