#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/loaders.hpp"
#include "engine/render/png.hpp"
#include "made_png.hpp"

namespace engine {
namespace {

using ::testing::HasSubstr;

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> broken(const char* name) {
    auto bytes = read_file(std::string(VELMORIN_BROKEN_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
    return bytes;
}

std::span<const std::byte> as_bytes(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const std::byte*>(v.data()), v.size()};
}

// A header claiming `width` x `height`, a few bytes of data, an end.
std::vector<std::uint8_t> header_only(std::uint32_t width, std::uint32_t height) {
    return made_png::file({.width = width, .height = height}, {0x78, 0x9c, 0x03, 0x00});
}

// A 3 x 2 image written by the engine's own writer.
std::vector<std::uint8_t> small_png() {
    RgbaImage image{3, 2, {}};
    for (std::uint8_t i = 0; i < 24; ++i) image.pixels.push_back(std::uint8_t(i * 10));
    const std::string path = (std::filesystem::temp_directory_path() / "velmorin-png-test.png").string();
    EXPECT_TRUE(write_png(path, image));
    auto bytes = read_file(path);
    std::remove(path.c_str());
    return bytes;
}

struct Refused {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
};

TEST(DecodePng, BrokenFilesAreRefusedBeforeAnyPixelIsMade) {
    // Without the end chunk and the last bytes of the data chunk.
    const std::vector<std::uint8_t> whole = small_png();
    const std::vector<std::uint8_t> truncated(whole.begin(), whole.end() - 16);
    const Refused cases[] = {
        // stb fails on its cut zlib stream and gives no reason.
        {"no reason from stb", broken("02-png-null-failure-reason.png"), "the decoder gives no reason"},
        // An empty IDAT is the last thing in the file.
        {"empty IDAT, cut short", broken("03-png-empty-idat-memcpy-null.png"), "cut short"},
        {"8192 x 8192", header_only(8192, 8192), "8192 x 8192 pixels, more than the 4096 x 4096"},
        {"one row too tall", header_only(4096, 4097), "4096 x 4097 pixels"},
        {"no pixels", header_only(0, 16), "no pixels"},
        {"chunk past the end", truncated, "runs past the end"},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        // 4096 x 4096 at 16 bits a channel, interlaced: its rows and its 16-bit image hold 256 MiB.
        {"16 bits, interlaced", broken("22-png-rgba16-adam7-4096.png"),
         "would hold 256 MiB, more than the 208 MiB an image may"},
    };
    for (const Refused& c : cases) {
        std::size_t decoded = 1;
        auto image = decode_png(as_bytes(c.bytes), false, &decoded);
        ASSERT_FALSE(image) << c.name;
        EXPECT_THAT(image.error(), HasSubstr(c.error)) << c.name;
        EXPECT_EQ(decoded, 0u) << c.name;
    }
}

TEST(DecodePng, EmptyDataChunksAreSkipped) {
    const std::vector<std::uint8_t> plain = small_png();
    // An empty IDAT between the header (8 + 25 bytes) and the data.
    std::vector<std::uint8_t> padded(plain.begin(), plain.begin() + 33);
    made_png::chunk(padded, "IDAT", {});
    padded.insert(padded.end(), plain.begin() + 33, plain.end());

    auto scan = scan_png(padded);
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_TRUE(scan->empty_idat);
    EXPECT_EQ(without_empty_idat(padded), plain);

    for (const std::vector<std::uint8_t>* bytes : {&plain, static_cast<const std::vector<std::uint8_t>*>(&padded)}) {
        std::size_t decoded = 0;
        auto image = decode_png(as_bytes(*bytes), true, &decoded);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, 3u);
        EXPECT_EQ(image->height, 2u);
        EXPECT_EQ(image->format, ImageFormat::Rgba8Unorm);
        EXPECT_GE(decoded, 2u * 3u * 2u * 4u) << "stb's pixels and the copy at least";
        EXPECT_EQ(std::to_integer<int>(image->data[23]), 230);
    }
    // An empty IDAT before the data, as a file of the second campaign has it.
    auto before_data = decode_png(as_bytes(broken("03-png-empty-idat-before-data.png")), false);
    EXPECT_TRUE(before_data) << before_data.error();
}

// A decoding is charged what it holds: the header's depth, channels and
// interlace count, as stb's own allocations do.
TEST(DecodePng, ADecodingIsChargedWhatItHolds) {
    const made_png::Header plain{.width = 64, .height = 64, .bit_depth = 8, .color_type = 6};
    made_png::Header deep = plain;
    deep.bit_depth = 16;
    deep.interlaced = true;
    made_png::Header grey = plain;
    grey.color_type = 0;
    std::vector<std::size_t> charged;
    for (const made_png::Header& header : {plain, deep, grey}) {
        const std::vector<std::uint8_t> file = made_png::image(header);
        auto scan = scan_png(file);
        ASSERT_TRUE(scan) << scan.error();
        std::size_t decoded = 0;
        auto image = decode_png(as_bytes(file), false, &decoded);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->data.size(), 64u * 64u * 4u);
        EXPECT_GE(decoded, png_decode_bytes(*scan));
        charged.push_back(decoded);
    }
    EXPECT_GT(charged[1], charged[0] + 64 * 64 * 8) << "16 bits a channel hold a second image";
    EXPECT_GE(charged[2], 2u * 64 * 64 * 4) << "grey comes out as RGBA, copied once";
}

}  // namespace
}  // namespace engine
