// Alone in its program: the arenas a test's thread finds must be fresh, not what other tests left. It is about
// glibc's allocator, so it does not run under the thread sanitizer, and skips under the address sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>

#include "engine/platform/platform.hpp"

using namespace engine;

#if defined(__GLIBC__)
// What a thread frees each frame (the software device's queue thread: a frame's binned scene, in blocks
// below the mapped size) stays in its arena for the next frame instead of going back to the system and
// being faulted in again; what goes beyond that, a large block freed, goes back at once.
TEST(Platform, MemoryAThreadFreesEachFrameStaysWithItForTheNext) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's own allocator stands in for glibc's, whose arenas this is about";
#endif
    constexpr std::size_t mapped_from = 128 * 1024;
    constexpr std::size_t page = 4096;
    platform::map_allocations_from(mapped_from);
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return std::size_t(usage.ru_minflt);
    };
    const auto held = [] { return mallinfo2().arena + mallinfo2().hblkhd; };
    std::vector<std::size_t> frame_faults;
    std::size_t before_large = 0, after_large = 0;
    std::thread([&] {
        for (int frame = 0; frame < 3; ++frame) {
            const std::size_t start = faults();
            // A frame's worth below what an arena keeps, in blocks of half the mapped size.
            std::vector<std::unique_ptr<std::byte[]>> blocks;
            for (std::size_t bytes = 0; bytes + mapped_from < platform::kept_free_bytes; bytes += mapped_from / 2) {
                blocks.push_back(std::make_unique<std::byte[]>(mapped_from / 2));
                std::memset(blocks.back().get(), 1, mapped_from / 2);
            }
            blocks.clear();
            frame_faults.push_back(faults() - start);
        }
        before_large = held();
        auto large = std::make_unique<std::byte[]>(4 * platform::kept_free_bytes);
        std::memset(large.get(), 1, 4 * platform::kept_free_bytes);
        large.reset();
        after_large = held();
    }).join();
    // The first frame finds its pages; the later ones reuse them.
    EXPECT_LT(frame_faults[2], platform::kept_free_bytes / page / 8) << "the frame before went back to the system";
    EXPECT_LE(after_large, before_large + platform::kept_free_bytes) << "a large block stayed after it was freed";
}
#endif
