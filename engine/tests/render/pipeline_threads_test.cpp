// Pipelines made on several threads at once: the driver shares one pipeline cache among them, and each key
// gets one pipeline whoever asks first. These draw nothing: they also run under the thread sanitizer, whose
// allocator and the software device's draws do not get on (what they draw: pipeline_threads_draw_test.cpp).
#include "render_fixture.hpp"

#include "engine/render/vk/device.hpp"
#include "engine/render/vk/pipelines.hpp"
#include "engine/render/vk/renderer_state.hpp"

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

using namespace engine;
using namespace render_test;

namespace {

constexpr VkFormat hdr = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat depth = VK_FORMAT_D32_SFLOAT;

vk::ShaderCode engine_shaders() {
    return {engine_shader("shaders/engine/standard.vert.spv"), engine_shader("shaders/engine/standard.frag.spv"),
            engine_shader("shaders/engine/composite.vert.spv"), engine_shader("shaders/engine/composite.frag.spv"),
            engine_shader("shaders/engine/ui.vert.spv"), engine_shader("shaders/engine/ui.frag.spv")};
}

std::unique_ptr<vk::Device> software_device() {
    vk::DeviceSettings settings;
    settings.validation = true;
    settings.prefer_cpu = true;
    auto device = vk::create_device(settings);
    if (!device) ADD_FAILURE() << device.error();
    return device ? std::move(*device) : nullptr;
}

// Standard keys in every blend, culling, sample count and topology, some specialised, and interface shapes.
std::vector<vk::PipelineKey> varied_keys() {
    std::vector<vk::PipelineKey> keys;
    for (AlphaMode alpha : {AlphaMode::Opaque, AlphaMode::Blend, AlphaMode::Add})
        for (bool double_sided : {false, true})
            for (std::uint8_t samples : {std::uint8_t(1), std::uint8_t(4)})
                for (PrimitiveTopology topology : {PrimitiveTopology::TriangleList, PrimitiveTopology::LineList}) {
                    StandardMaterial material;
                    material.alpha_mode = alpha;
                    material.double_sided = double_sided;
                    material.unlit = samples == 4;
                    keys.push_back(vk::specialised_key(vk::standard_pipeline_key(material, topology, hdr, depth, samples),
                                                       material_flags(material, false)));
                }
    for (std::uint8_t shape = 0; shape <= vk::ui_shape_count; ++shape) {
        vk::PipelineKey key = vk::flat_pass_key(vk::ShaderKind::Ui, VK_FORMAT_R8G8B8A8_SRGB);
        key.ui_shape = shape;
        keys.push_back(key);
    }
    return keys;
}

TEST(PipelineThreads, EveryKeyGetsOnePipelineWhicheverThreadAsksFirst) {
    auto device = software_device();
    ASSERT_TRUE(device);
    const std::vector<vk::PipelineKey> keys = varied_keys();
    // Each key and each specialised key's general form, made once.
    std::unordered_set<vk::PipelineKey, vk::PipelineKeyHash> distinct(keys.begin(), keys.end());
    for (vk::PipelineKey key : keys) {
        key.material_switches = 0;
        distinct.insert(key);
    }
    {
        vk::PipelineCache cache(*device, engine_shaders());
        // The workers take the queue while four threads ask for every key, each in its own order.
        for (std::size_t i = 0; i < keys.size(); i += 2) cache.prepare(keys[i]);
        constexpr int askers = 4;
        std::vector<std::vector<VkPipeline>> seen(askers, std::vector<VkPipeline>(keys.size()));
        std::vector<std::thread> threads;
        for (int t = 0; t < askers; ++t)
            threads.emplace_back([&, t] {
                for (std::size_t n = 0; n < keys.size(); ++n) {
                    const std::size_t i = (n * 7 + std::size_t(t) * 5) % keys.size();
                    seen[t][i] = cache.get(keys[i]);
                }
            });
        for (std::thread& thread : threads) thread.join();
        cache.wait_prepared();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_NE(seen[0][i], VK_NULL_HANDLE) << i;
            for (int t = 1; t < askers; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << "key " << i << ", thread " << t;
        }
        EXPECT_EQ(cache.size(), distinct.size());
        EXPECT_EQ(cache.unfinished(), 0u);
        EXPECT_EQ(cache.get(keys.back()), seen[0].back());
    }
    EXPECT_EQ(device->validation_messages.load(), 0u);
}

TEST(PipelineThreads, WaitingMakesWhatIsQueuedAndALateOneIsCounted) {
    auto device = software_device();
    ASSERT_TRUE(device);
    const std::vector<vk::PipelineKey> keys = varied_keys();
    {
        vk::PipelineCache cache(*device, engine_shaders());
        for (const vk::PipelineKey& key : keys) cache.prepare(key);
        cache.wait_prepared();
        EXPECT_EQ(cache.unfinished(), 0u);
        const std::size_t made = cache.size();
        EXPECT_GT(made, keys.size());
        // Asking again makes nothing.
        for (const vk::PipelineKey& key : keys) cache.prepare(key);
        EXPECT_EQ(cache.unfinished(), 0u);
        EXPECT_EQ(cache.size(), made);

        cache.mark();
        vk::PipelineKey late = keys.back();
        late.color_format = VK_FORMAT_B8G8R8A8_SRGB;
        cache.prepare(late);
        cache.wait_prepared();
        ASSERT_EQ(cache.made_after_mark().size(), 1u);
        EXPECT_EQ(cache.made_after_mark()[0], late);
    }
    EXPECT_EQ(device->validation_messages.load(), 0u);
}

// The validation layer's own locks trip the lock-order check: its build turns the check off for these
// tests, through the second of the variables it names for them, which test discovery once dropped.
TEST(PipelineThreads, RunWithTheLockOrderCheckTheirBuildTurnsOff) {
    ASSERT_NE(std::getenv("VK_ICD_FILENAMES"), nullptr);
    const char* options = std::getenv("TSAN_OPTIONS");
    ASSERT_NE(options, nullptr);
    EXPECT_NE(std::string_view(options).find("detect_deadlocks=0"), std::string_view::npos) << options;
}

TEST(PipelineThreads, ARendererGoesWhileItsWorkersHaveAQueue) {
    RendererSettings settings = test_renderer_settings();
    auto made = Renderer::create(settings);
    ASSERT_TRUE(made) << made.error();
    std::unique_ptr<Renderer> r = std::move(*made);
    for (AlphaMode alpha : {AlphaMode::Opaque, AlphaMode::Blend, AlphaMode::Add})
        for (bool unlit : {false, true})
            for (bool double_sided : {false, true})
                for (std::uint8_t samples : {std::uint8_t(1), std::uint8_t(4)}) {
                    StandardMaterial material;
                    material.alpha_mode = alpha;
                    material.unlit = unlit;
                    material.double_sided = double_sided;
                    r->prepare_material(material, PrimitiveTopology::TriangleList, samples, PipelineBuild::InBackground);
                }
    const std::uint32_t messages = r->validation_messages();
    EXPECT_EQ(messages, 0u);
    r.reset();  // what is queued is dropped, what is being made is finished and freed
}

}  // namespace
