// The renderer with a kept pipeline cache on the software device: a file it cannot use is
// passed over with a reason, and what it keeps, it reads back in the next run.
#include "engine/log/log.hpp"
#include "engine/platform/platform.hpp"
#include "render_fixture.hpp"

#include <fstream>

using namespace engine;

namespace {

TEST(PipelineCacheKeep, AnUnusableFileIsPassedOverAndAKeptOneReadBack) {
    const auto folder = platform::temp_dir() / ("velmorin-renderer-cache-" + std::to_string(platform::process_id()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto path = folder / "pipeline-cache";
    std::ofstream(path, std::ios::binary) << "left by another program";
    RendererSettings settings = render_test::test_renderer_settings();
    settings.pipeline_cache_file = path.string();
    bool kept = false;
    {
        log::CaptureLogs logs;
        auto renderer = Renderer::create(settings);
        ASSERT_TRUE(renderer.has_value()) << renderer.error();
        EXPECT_TRUE(logs.contains("Ignoring the pipeline cache " + path.string() + ": "));
        renderer->reset();
        kept = logs.contains(" bytes kept in ");
    }
    if (!kept) {
        // The software device's cache holds only its header: nothing worth keeping, the old file stays.
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                  "left by another program");
    } else {
        log::CaptureLogs logs;
        auto renderer = Renderer::create(settings);
        ASSERT_TRUE(renderer.has_value()) << renderer.error();
        EXPECT_TRUE(logs.contains(" bytes read from "));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
