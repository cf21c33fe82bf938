/*
 * Checks lookups in tables of files built into the program. A lookup unifies the separators, drops
 * a label that starts with '#', and then needs an exact match. The tests compare the bytes served
 * with the file on disk, try paths that must and must not match, and search several tables through
 * one source.
 */
#include "engine/asset/embedded.hpp"
#include "asset_test_embedded.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps the bytes as they are on disk. The extra parentheses around the first iterator
// stop the line from being parsed as a function declaration. A file that can't be opened gives an
// empty result.
std::vector<std::byte> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return std::byte(c); });
    return bytes;
}

TEST(EmbeddedTable, ServesFileBytesUnchangedAndInPlace) {
    const engine::EmbeddedTable table = asset_test_embedded_table();
    ASSERT_EQ(table.files.size(), 3u);
    const auto glb = engine::find_embedded(table, "3d_model/board/block_1.glb");
    ASSERT_TRUE(glb);
    const auto expected = read_file(ASSET_TEST_DATA "/3d_model/board/block_1.glb");
    ASSERT_EQ(glb->size(), 769u);
    // Passing both ends of both ranges makes a difference in length fail too, even if one is a
    // prefix of the other.
    EXPECT_TRUE(std::equal(glb->begin(), glb->end(), expected.begin(), expected.end()));
    // Served from the program image, not a copy: two lookups give one address.
    EXPECT_EQ(engine::find_embedded(table, "3d_model\\board\\block_1.glb#Scene0")->data(), glb->data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(glb->data()) % 16, 0u);

    const auto empty = engine::find_embedded(table, "empty.txt");
    // An empty file is found with zero bytes, which differs from a missing file, where the result
    // holds no value.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(EmbeddedTable, LookupRules) {
    const engine::EmbeddedTable table = asset_test_embedded_table();
    struct Case {
        const char* path;
        bool found;
    };
    // Either separator works, even mixed in one path, but case, folder and extension must match in
    // full. A path that starts with '#' is all label, so nothing is left to look up.
    const Case cases[] = {
        {"fonts/Sample-Medium.ttf", true},
        {"fonts\\Sample-Medium.ttf", true},
        {"fonts/Sample-Medium.ttf#Label", true},
        {"3d_model/board/block_1.glb#Scene0", true},
        {"3d_model\\board/block_1.glb#Animation3", true},
        {"fonts/sample-medium.ttf", false},  // exact in case
        {"FONTS/Sample-Medium.ttf", false},
        {"/fonts/Sample-Medium.ttf", false},
        {"Sample-Medium.ttf", false},
        {"fonts/Sample-Medium.tt", false},
        {"fonts/Sample-Medium.ttf2", false},
        {"fonts", false},
        {"", false},
        {"#fonts/Sample-Medium.ttf", false},
        // A file next to the test on disk is never served.
        {"embedded_test.cpp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::find_embedded(table, c.path).has_value(), c.found) << c.path;
    const auto a = engine::find_embedded(table, "fonts/Sample-Medium.ttf");
    const auto b = engine::find_embedded(table, "fonts\\Sample-Medium.ttf#x");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->data(), b->data());
    EXPECT_EQ(a->size(), 11u);
}

TEST(EmbeddedSource, EarlierTableWinsAndCountsAddUp) {
    static const engine::EmbeddedFile first_files[] = {
        {"a.txt", {}},
    };
    static const std::byte other[] = {std::byte{1}, std::byte{2}};
    static const engine::EmbeddedFile second_files[] = {
        {"a.txt", {other, 2}},
        {"b.txt", {other, 1}},
    };
    engine::EmbeddedSource source{{engine::EmbeddedTable{first_files}, engine::EmbeddedTable{second_files}}};
    // The count is 1 + 2 = 3, so a path present in both tables is counted twice.
    EXPECT_EQ(source.size(), 3u);
    ASSERT_TRUE(source.find("a.txt"));
    // The first table's a.txt is empty and the second's has two bytes. An empty result shows that
    // the first table wins and that an empty entry still ends the search.
    EXPECT_TRUE(source.find("a.txt")->empty());
    ASSERT_TRUE(source.find("b.txt#L"));
    EXPECT_EQ(source.find("b.txt")->size(), 1u);
    EXPECT_FALSE(source.find("c.txt"));
}

}  // namespace
