// The composite: tonemaps the camera's colour, with its bloom mixed in, over the output. One full-screen
// pass for both, since a pass apart for each would cost a full screen more.
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/post_process/chain.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"

namespace engine {
namespace composite {
namespace {

vk::PipelineKey pipeline_key(VkFormat output_format) {
    return vk::flat_pass_key(vk::ShaderKind::Composite, output_format);
}

void record(Renderer::State& s, VkCommandBuffer cmd, PostProcessFrame& frame) {
    VkDescriptorSet set = allocate_set(s, s.pipelines->composite_set_layout());
    if (!set) return;
    const BloomResult& bloom = frame.bloom;
    vk::write_sampled_image(s.vk_device(), set, 0, frame.scene.view, frame.scene.sampler);
    vk::write_sampled_image(s.vk_device(), set, 1, bloom.view ? bloom.view : s.transparent_texture.texture.view,
                            bloom.view ? bloom.sampler : s.transparent_texture.sampler);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->get(pipeline_key(frame.out.format)));
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->composite_layout(), 0, 1, &set, 0, nullptr);
    gpu::CompositeConstants constants;
    constants.scene_weight = bloom.scene_weight;
    constants.bloom_weight = bloom.bloom_weight;
    constants.tonemapping = static_cast<std::uint32_t>(
        frame.camera.tonemapping == Tonemapping::Filmic ? gpu::TonemapKind::Filmic : gpu::TonemapKind::None);
    vkCmdPushConstants(cmd, s.pipelines->composite_layout(), VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(constants),
                       &constants);
    vkCmdDraw(cmd, 3, 1, 0, 0);
}

}  // namespace
}  // namespace composite

// Its pipelines are the pipeline cache's (one per output format, made in the background like the scene's).
PostProcessPass composite_pass(Renderer::State&) {
    PostProcessPass pass;
    pass.name = "composite";
    pass.place = PassPlace::OnOutput;
    pass.record = composite::record;
    pass.prepare = [](Renderer::State& s, VkFormat output_format) {
        s.pipelines->prepare(composite::pipeline_key(output_format), true);
    };
    return pass;
}

}  // namespace engine
