// The pipeline cache kept between runs: what the wrapper refuses, and what is written.
#include "engine/render/vk/pipeline_cache_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/platform/platform.hpp"

using namespace engine;
using namespace engine::vk;

namespace {

// A fixed identity, the same on each call, so wrapping and unwrapping agree unless a test changes
// a field. The id bytes run 1, 8, 15 and so on without repeating, so a shifted or partial copy
// would not match.
PipelineCacheOrigin origin() {
    PipelineCacheOrigin o{0x10005, 0x42, 0x5000001, {}};
    for (std::size_t i = 0; i < o.cache_uuid.size(); ++i) o.cache_uuid[i] = std::uint8_t(i * 7 + 1);
    return o;
}

// Makes repeatable filler that starts 5, 36, 67 and wraps at 256. It is no real driver cache, so
// the round trip shows that the wrapper carries the bytes without needing to understand them.
std::vector<std::byte> driver_data(std::size_t size) {
    std::vector<std::byte> data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = std::byte(i * 31 + 5);
    return data;
}

TEST(PipelineCacheFile, TheDriversDataComesBackAsItWent) {
    // Size 0 must come back as an empty vector and not as an error, 33 is no multiple of a word
    // size, and 100000 is far larger than the wrapper.
    for (std::size_t size : {std::size_t(0), std::size_t(33), std::size_t(100000)}) {
        const std::vector<std::byte> data = driver_data(size);
        const auto back = unwrap_pipeline_cache(origin(), wrap_pipeline_cache(origin(), data));
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, data);
    }
}

// Each case has one fault and names the reason expected for it, so a file refused by the wrong
// check fails the test too.
TEST(PipelineCacheFile, RefusesWhatIsCutShortDamagedOrFromAnotherDriverOrDevice) {
    const std::vector<std::byte> good = wrap_pipeline_cache(origin(), driver_data(200));
    struct Case {
        const char* what;
        std::function<std::vector<std::byte>()> file;
        const char* reason;
    };
    // Wraps the data afresh under the changed origin, so the file is sound in itself and only the
    // comparison with the reader's origin can refuse it.
    const auto with_origin = [&](std::function<void(PipelineCacheOrigin&)> change) {
        PipelineCacheOrigin other = origin();
        change(other);
        return wrap_pipeline_cache(other, driver_data(200));
    };
    // The reasons also fix the order of the checks. The 300 bytes of garbage must be refused for
    // how they begin, before any length read from them is believed, while an empty file is already
    // too short to look at. Setting byte 8 to 2 changes the format number and leaves the rest as
    // it was.
    const std::vector<Case> cases = {
        {"empty", [] { return std::vector<std::byte>(); }, "cut short"},
        {"cut in its wrapper", [&] { return std::vector<std::byte>(good.begin(), good.begin() + 20); }, "cut short"},
        {"cut in its data", [&] { return std::vector<std::byte>(good.begin(), good.end() - 1); }, "cut short"},
        {"a byte too many", [&] { auto f = good; f.push_back(std::byte{0}); return f; }, "longer than it says"},
        {"garbage", [] { return driver_data(300); }, "not a pipeline cache"},
        {"a flipped data byte", [&] { auto f = good; f.back() ^= std::byte{1}; return f; }, "damaged"},
        {"another format", [&] { auto f = good; f[8] = std::byte{2}; return f; }, "another format"},
        {"another vendor", [&] { return with_origin([](auto& o) { ++o.vendor_id; }); }, "another driver"},
        {"another device", [&] { return with_origin([](auto& o) { ++o.device_id; }); }, "another driver"},
        {"another driver version", [&] { return with_origin([](auto& o) { ++o.driver_version; }); }, "another driver"},
        {"another cache id", [&] { return with_origin([](auto& o) { o.cache_uuid[15] ^= 1; }); }, "another driver"},
    };
    for (const Case& c : cases) {
        const auto back = unwrap_pipeline_cache(origin(), c.file());
        ASSERT_FALSE(back.has_value()) << c.what;
        // Only part of the message is matched, so the wording around the reason may change.
        EXPECT_NE(back.error().find(c.reason), std::string::npos) << c.what << ": " << back.error();
    }
}

TEST(PipelineCacheFile, WrittenOnlyWhenItHoldsMoreThanTheDriversHeader) {
    // The process id keeps test runs going on at the same time out of each other's folders. The
    // removal that follows clears what an earlier process with the same id may have left.
    const auto folder = platform::temp_dir() / ("velmorin-pipeline-cache-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(folder);
    const auto path = folder / "velmorin" / "pipeline-cache";

    // Data of exactly the header's size holds no pipelines. Skipping it is a success with the
    // value false, which callers can tell from a failed write, and no file may appear.
    const auto header_only = write_pipeline_cache_file(path, origin(), driver_data(vulkan_cache_header_bytes));
    ASSERT_TRUE(header_only.has_value()) << header_only.error();
    EXPECT_FALSE(*header_only);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(read_pipeline_cache_file(path, origin()).has_value());

    // A refused file is replaced whole by the next save.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before it is read below. The folder had to be made first because the skipped save wrote
    // nothing.
    std::ofstream(path, std::ios::binary) << "left by something else";
    ASSERT_FALSE(read_pipeline_cache_file(path, origin()).has_value());
    const std::vector<std::byte> data = driver_data(5000);
    const auto written = write_pipeline_cache_file(path, origin(), data);
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(*written);
    const auto back = read_pipeline_cache_file(path, origin());
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, data);
    // Exactly one entry may remain beside the path, so a save that goes through a temporary file
    // must not leave it behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), std::filesystem::directory_iterator()), 1);
    std::filesystem::remove_all(folder);
}

}  // namespace
