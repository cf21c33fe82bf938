// The README tells a player how to write the key bindings file by hand: what it
// shows must be what the game reads.
#include "game_state/common/user_data/keyboard_bindings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace velmorin::game_state::common {
namespace {

std::string readme() {
    std::ifstream in(VELMORIN_README);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KeyboardBindingsReadme, TheFileItShowsReadsAsTheDefaultKeys) {
    const std::string text = readme();
    const std::size_t at = text.find("\n  {\"next_character\"");
    ASSERT_NE(at, std::string::npos) << "no key bindings file in the README";
    const std::size_t begin = at + 3;
    const std::string file = text.substr(begin, text.find('\n', begin) - begin);
    auto read = decode_keyboard_bindings(file);
    ASSERT_TRUE(read) << file << ": " << read.error();
    EXPECT_EQ(read.value(), KeyboardBindingsResource{});
    // The names it gives as examples, and its short forms, are names the game takes.
    for (std::string_view name : {"KeyA", "KeyZ", "Digit0", "Digit9", "ArrowUp", "Space", "Enter", "F1", "SuperLeft",
                                  "SuperRight", "D", "Q", "Left", "Right"}) {
        const std::string quoted = "`" + std::string(name) + "`";
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
        std::string edited = file;
        edited.replace(edited.find("\"ArrowRight\""), 12, "\"" + std::string(name) + "\"");
        EXPECT_TRUE(decode_keyboard_bindings(edited)) << edited;
    }
}

}  // namespace
}  // namespace velmorin::game_state::common
