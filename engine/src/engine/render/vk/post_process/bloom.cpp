/*
 * Blurs a camera's HDR colour through a mip chain and hands back the largest level with its mixing
 * weights. `bloom_pass` builds the pipelines once and wraps `apply` and `destroy` in closures
 * sharing one state. `apply` picks the level sizes, finds or makes a chain of those sizes, then
 * renders down, each level reading the one before, and back up, blending each level onto the next
 * larger one. Layout barriers between the passes make a level readable before it is sampled and
 * writable before it is blended onto, so the order of passes and barriers has to stay together.
 */
#include "engine/render/vk/post_process/bloom.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/post_process/chain.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {
namespace bloom {
namespace {


constexpr const char* target = "engine::render";

// One mip chain of the blurred colour, for one size of first level.
struct Chain {
    VkImage image = VK_NULL_HANDLE;
    vk::Allocation allocation;
    std::vector<VkImageView> views;    // one per level
    std::vector<VkExtent2D> extents;   // one per level, the first the largest
    // Stamped by `apply` and compared in `chain_for` to decide when the GPU can no longer be using
    // the image.
    std::uint64_t last_used = 0;       // frame number
};

// What the pass owns.
struct State {
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule down = VK_NULL_HANDLE;
    VkShaderModule up = VK_NULL_HANDLE;
    VkPipeline down_pipeline = VK_NULL_HANDLE;
    VkPipeline up_energy_pipeline = VK_NULL_HANDLE;    // dst x (1 - w) + src x w
    VkPipeline up_additive_pipeline = VK_NULL_HANDLE;  // dst + src x w
    VkSampler sampler = VK_NULL_HANDLE;
    // By size: targets of different sizes keep their own chain; one unused for a while is dropped.
    std::vector<Chain> chains;
};

// Both fragment stages read 32 bytes of push constants.
struct DownConstants {
    // Sampling step in uv units of the source, not in texels.
    float tap[2];
    float dest_size[2];
    float threshold;
    float knee;
    // 1 for the pass that reads the scene, 0 for those that read a chain level.
    std::uint32_t first;
    std::uint32_t reserved;
};
struct UpConstants {
    float radius[2];
    float dest_size[2];
    float reserved[4];
};
// `pass` takes the constants as an untyped pointer and pushes exactly 32 bytes, so a struct of
// another size would be cut short or read past its end.
static_assert(sizeof(DownConstants) == 32 && sizeof(UpConstants) == 32);

enum class Blend { None, EnergyConserving, Additive };

// The blend weight is a dynamic constant, so one pipeline serves all levels whatever their
// factors. With a constant of 0.3, EnergyConserving gives dst x 0.7 + src x 0.3 and Additive gives
// dst + src x 0.3; None overwrites. Needs `b.vertex` and `b.layout` to be set already.
VkPipeline make_pipeline(const Renderer::State& s, const State& b, VkShaderModule fragment, Blend blend_mode) {
    vk::PipelineDesc desc;
    desc.vertex = b.vertex;
    desc.fragment = fragment;
    if (blend_mode != Blend::None) {
        const VkBlendFactor dst =
            blend_mode == Blend::Additive ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
        desc.blend.blendEnable = VK_TRUE;
        desc.blend.srcColorBlendFactor = VK_BLEND_FACTOR_CONSTANT_COLOR;
        desc.blend.dstColorBlendFactor = dst;
        desc.blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_CONSTANT_COLOR;
        desc.blend.dstAlphaBlendFactor = dst;
        desc.dynamic.push_back(VK_DYNAMIC_STATE_BLEND_CONSTANTS);
    }
    desc.color_format = hdr_format;
    return vk::create_pipeline(*s.device, VK_NULL_HANDLE, desc, b.layout);
}

// The views go before the image they look into, and the image before the memory bound to it. The
// GPU must be done with the chain. The reset at the end leaves empty handles, so a second call
// finds nothing to free.
void destroy_chain(Renderer::State& s, Chain& chain) {
    for (VkImageView view : chain.views) vkDestroyImageView(s.vk_device(), view, nullptr);
    if (chain.image) vkDestroyImage(s.vk_device(), chain.image, nullptr);
    if (chain.allocation.memory) s.allocator->free(chain.allocation);
    chain = Chain{};
}

// `extents` must hold at least one size; `views` and `extents` end up with the same indices.
// Returns null when no memory can be had, leaving `b.chains` unchanged.
Chain* make_chain(Renderer::State& s, State& b, const std::vector<VkExtent2D>& extents) {
    Chain chain;
    chain.extents = extents;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = hdr_format;
    info.extent = {extents[0].width, extents[0].height, 1};
    info.mipLevels = static_cast<std::uint32_t>(extents.size());
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VELMORIN_VK(vkCreateImage(s.vk_device(), &info, nullptr, &chain.image));
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(s.vk_device(), chain.image, &requirements);
    auto allocation = s.allocator->allocate(requirements, vk::MemoryUsage::GpuOnly, vk::ResourceKind::Optimal);
    if (!allocation) {
        log::error(target, "cannot make the bloom chain ({}x{}): {}", extents[0].width, extents[0].height,
                   allocation.error());
        // The local chain holds a raw handle that nothing releases on return, so the image is
        // destroyed by hand here.
        vkDestroyImage(s.vk_device(), chain.image, nullptr);
        return nullptr;
    }
    chain.allocation = *allocation;
    VELMORIN_VK(vkBindImageMemory(s.vk_device(), chain.image, chain.allocation.memory, chain.allocation.offset));
    for (std::uint32_t level = 0; level < extents.size(); ++level) {
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = chain.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = hdr_format;
        // One mip per view, so that a pass can render into one level while sampling its neighbour
        // in the same image.
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, level, 1, 0, 1};
        VkImageView made;
        VELMORIN_VK(vkCreateImageView(s.vk_device(), &view, nullptr, &made));
        chain.views.push_back(made);
    }
    s.device->name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(chain.image), "bloom chain");
    b.chains.push_back(std::move(chain));
    // Points into the vector, so it holds only until a chain is next added or erased.
    return &b.chains.back();
}

// The chain for these level sizes, made when missing. Chains no frame in flight can still read go first.
Chain* chain_for(Renderer::State& s, State& b, const std::vector<VkExtent2D>& extents) {
    auto& chains = b.chains;
    for (auto it = chains.begin(); it != chains.end();) {
        // With two frames in flight, for instance, a chain last used in frame 10 is dropped from
        // frame 12 on. The sweep comes before the lookup, so a chain of the wanted size that sat
        // idle that long is made anew.
        if (it->last_used + frames_in_flight <= s.frame_number) {
            destroy_chain(s, *it);
            it = chains.erase(it);
        } else {
            ++it;
        }
    }
    for (Chain& chain : chains) {
        // The three-iterator `std::equal` below reads as many entries from the chain as `extents`
        // has, so the counts must match first.
        if (chain.extents.size() != extents.size()) continue;
        if (std::equal(extents.begin(), extents.end(), chain.extents.begin(), [](VkExtent2D a, VkExtent2D b) {
                return a.width == b.width && a.height == b.height;
            }))
            return &chain;
    }
    return make_chain(s, b, extents);
}

// Blending reads the attachment as well as writing it, so the upsampling passes need both
// accesses.
constexpr VkAccessFlags2 attachment_access =
    VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;

// A written level becomes readable by the next pass (or the composite).
void to_readable(VkCommandBuffer cmd, VkImage image, std::uint32_t level) {
    // Touches a single level; the others keep the layout they are in. The level must be in the
    // attachment layout, as it is right after `pass` has written it.
    vk::image_barrier(cmd, {.image = image,
                            .from = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            .to = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                            .src_stage = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            .src_access = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            .dst_stage = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                            .dst_access = VK_ACCESS_2_SHADER_SAMPLED_READ_BIT,
                            .base_level = level,
                            .level_count = 1});
}

// One fullscreen pass into `level` of the chain, reading `source`.
void pass(Renderer::State& s, const State& b, VkCommandBuffer cmd, const Chain& chain, std::uint32_t level,
          VkImageView source, VkPipeline pipeline, bool load, const void* constants, float blend_factor) {
    // Each pass takes a set of its own: one already bound in this command buffer may not be
    // rewritten before the commands have run.
    VkDescriptorSet set = allocate_set(s, b.set_layout);
    if (!set) return;
    vk::write_sampled_image(s.vk_device(), set, 0, source, b.sampler);
    const VkExtent2D extent = chain.extents[level];
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = chain.views[level];
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Loading is what keeps the downsampled colour in place for the upsampling pass to blend onto.
    color.loadOp = load ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;  // the triangle covers all
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, extent};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    vkCmdBeginRendering(cmd, &rendering);
    // Not flipped: gl_FragCoord / size is the uv of the same texel in every level and in the scene.
    const VkViewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, extent};
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    // `load` also stands for "this pipeline blends": only the blending pipelines declare the
    // constants as dynamic state, and `apply` passes `load` as true only with those. The four
    // factors are equal, so alpha is weighted like colour.
    if (load) {
        const float factors[4] = {blend_factor, blend_factor, blend_factor, blend_factor};
        vkCmdSetBlendConstants(cmd, factors);
    }
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, b.layout, 0, 1, &set, 0, nullptr);
    // Covers the whole range declared in `init`, so `constants` must point to 32 readable bytes.
    vkCmdPushConstants(cmd, b.layout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, 32, constants);
    vkCmdDraw(cmd, 3, 1, 0, 0);
    vkCmdEndRendering(cmd);
    ++s.stats.bloom_passes;
}

// Order matters: `make_pipeline` reads the layout and the vertex module out of `b`, so both are
// made before the three pipelines. Both fragment stages share one layout, a single sampled image
// plus 32 bytes of constants.
void init(Renderer::State& s, State& b) {
    VkDevice d = s.vk_device();
    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutCreateInfo set_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    set_info.bindingCount = 1;
    set_info.pBindings = &binding;
    VELMORIN_VK(vkCreateDescriptorSetLayout(d, &set_info, nullptr, &b.set_layout));
    VkPushConstantRange push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, 32};
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 1;
    layout.pSetLayouts = &b.set_layout;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &layout, nullptr, &b.layout));
    b.vertex = vk::make_module(d, engine_shader("shaders/engine/composite.vert.spv"));
    b.down = vk::make_module(d, engine_shader("shaders/engine/bloom_down.frag.spv"));
    b.up = vk::make_module(d, engine_shader("shaders/engine/bloom_up.frag.spv"));
    b.down_pipeline = make_pipeline(s, b, b.down, Blend::None);
    b.up_energy_pipeline = make_pipeline(s, b, b.up, Blend::EnergyConserving);
    b.up_additive_pipeline = make_pipeline(s, b, b.up, Blend::Additive);
    b.sampler = s.sampler_for(SamplerDescriptor{});  // linear, clamped to the edge
}

// Chains go first, then the pipelines, then the modules and layouts they were built from. The null
// checks let it run on a state that is empty or only partly filled.
void destroy(Renderer::State& s, State& b) {
    VkDevice d = s.vk_device();
    for (Chain& chain : b.chains) destroy_chain(s, chain);
    b.chains.clear();
    for (VkPipeline pipeline : {b.down_pipeline, b.up_energy_pipeline, b.up_additive_pipeline})
        if (pipeline) vkDestroyPipeline(d, pipeline, nullptr);
    for (VkShaderModule module : {b.vertex, b.down, b.up})
        if (module) vkDestroyShaderModule(d, module, nullptr);
    if (b.layout) vkDestroyPipelineLayout(d, b.layout, nullptr);
    if (b.set_layout) vkDestroyDescriptorSetLayout(d, b.set_layout, nullptr);
    b = State{};  // the sampler belongs to the renderer's sampler cache
}

// Outside any rendering pass. The scene stays readable; the result is readable by the fragment stage until
// the next call (which may overwrite it).
BloomResult apply(Renderer::State& s, State& b, VkCommandBuffer cmd, const PassImage& scene, const Bloom& bloom) {
    // The defaults are a scene weight of 1 and a bloom weight of 0, so the early returns below
    // leave the scene unchanged in the mix.
    BloomResult result;
    if (!b.down_pipeline || !scene.view) return result;
    const std::vector<VkExtent2D> extents = bloom_chain_extents(scene.extent, bloom.max_mip_dimension);
    const auto levels = static_cast<std::uint32_t>(extents.size());
    // At level 0 the boost is zero and the high-pass factor is one, so this is the intensity
    // limited to 0..1. Testing it before the chain is looked up avoids making images for a bloom
    // that would not show.
    const float weight = bloom_blend_factor(bloom, 0, levels);
    if (weight <= 0.0f) return result;
    Chain* chain = chain_for(s, b, extents);
    if (!chain) return result;
    // A new chain starts at 0. Without this stamp, the sweep for another camera in the same frame
    // could destroy an image these commands still use.
    chain->last_used = s.frame_number;

    // Whatever read or wrote the chain before (an earlier camera's composite, an earlier frame) is done
    // before it is written again; its old contents go.
    vk::image_barrier(cmd, {.image = chain->image,
                            .from = VK_IMAGE_LAYOUT_UNDEFINED,
                            .to = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            .src_stage = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT |
                                         VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            .src_access = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            .dst_stage = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            .dst_access = attachment_access,
                            .level_count = levels});

    const float threshold = std::max(bloom.threshold, 0.0f);
    for (std::uint32_t level = 0; level < levels; ++level) {
        const VkExtent2D source_extent = level == 0 ? scene.extent : extents[level - 1];
        // The scene feeds level 0; from then on each level reads the one just written.
        const VkExtent2D extent = extents[level];
        DownConstants c{};
        // A tap step of one source texel, widened when the source is much larger so the taps still cover
        // the whole footprint of the pixel written.
        c.tap[0] = std::max(1.0f / float(std::max(source_extent.width, 1u)), 0.5f / float(extent.width));
        // Writing a 1080-high scene into a 288-high level, 0.5 / 288 is the larger term, a step of
        // 1.875 source texels. From 288 to 144 both terms equal 1 / 288, one texel exactly.
        c.tap[1] = std::max(1.0f / float(std::max(source_extent.height, 1u)), 0.5f / float(extent.height));
        c.dest_size[0] = float(extent.width);
        c.dest_size[1] = float(extent.height);
        c.threshold = threshold;
        // The softness is a fraction of the threshold: threshold 2 with softness 0.25 gives a knee
        // of 0.5, and a threshold of 0 gives no knee.
        c.knee = threshold * std::clamp(bloom.threshold_softness, 0.0f, 1.0f);
        c.first = level == 0 ? 1u : 0u;
        pass(s, b, cmd, *chain, level, level == 0 ? scene.view : chain->views[level - 1], b.down_pipeline, false,
             &c, 0.0f);
        // Must follow each pass: the next iteration samples this level, and the upsampling
        // barriers expect to find it in the readable layout.
        to_readable(cmd, chain->image, level);
    }

    // The blend factors are baked into the pipelines, so the composite mode is a choice of
    // pipeline. The same mode decides the scene weight at the end, and the two must agree.
    const VkPipeline up = bloom.composite_mode == Bloom::CompositeMode::Additive ? b.up_additive_pipeline
                                                                                 : b.up_energy_pipeline;
    // Runs from the smallest level to level 1. With four levels it blends 3 onto 2, 2 onto 1 and 1
    // onto 0, so each source already carries the blur of those below it. A single level skips the
    // loop and keeps its downsampled colour.
    for (std::uint32_t level = levels - 1; level > 0; --level) {
        // The contents must survive this barrier, so it starts from the real layout, not from
        // UNDEFINED. Only reads came since the last barrier, so there is no write to flush and the
        // source access is 0.
        const std::uint32_t into = level - 1;
        // Read by the downsample into the next level; now blended onto.
        vk::image_barrier(cmd, {.image = chain->image,
                                .from = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                .to = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                .src_stage = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                .src_access = 0,
                                .dst_stage = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                .dst_access = attachment_access,
                                .base_level = into,
                                .level_count = 1});
        UpConstants c{};
        // Turns a radius in texels of the smaller level into uv: a scale of 1 on a 256-wide level
        // gives 1 / 256. Negative scales count as 0.
        c.radius[0] = std::max(bloom.scale.x, 0.0f) / float(extents[level].width);
        c.radius[1] = std::max(bloom.scale.y, 0.0f) / float(extents[level].height);
        c.dest_size[0] = float(extents[into].width);
        c.dest_size[1] = float(extents[into].height);
        // The factor belongs to the level being read, not the one written; level 0's own factor is
        // left for the composite.
        pass(s, b, cmd, *chain, into, chain->views[level], up, true, &c, bloom_blend_factor(bloom, level, levels));
        to_readable(cmd, chain->image, into);
    }

    result.view = chain->views[0];
    result.sampler = b.sampler;
    result.bloom_weight = weight;
    // At a weight of 0.15 the scene keeps 0.85 when conserving energy, and its full 1.0 when
    // additive.
    result.scene_weight = bloom.composite_mode == Bloom::CompositeMode::Additive ? 1.0f : 1.0f - weight;
    return result;
}

}  // namespace
}  // namespace bloom

// For a 1920x1080 target and a limit of 512 the levels are 512x288, 256x144, 128x72, 64x36, 32x18,
// 16x9, 8x4 and 4x2. The next would be 2x1, whose smaller side is under 2, so it stops at eight.
std::vector<VkExtent2D> bloom_chain_extents(VkExtent2D target, std::uint32_t max_mip_dimension) {
    // A zero size or limit counts as 1, which keeps the division below defined and the image
    // extent valid.
    const std::uint32_t width = std::max(target.width, 1u), height = std::max(target.height, 1u);
    const std::uint32_t largest = std::max(width, height);
    const std::uint32_t limit = std::max(max_mip_dimension, 1u);
    VkExtent2D first{width, height};
    if (largest > limit) {
        const double fit = double(limit) / double(largest);
        // A thin target can round to nothing: 4000x1 under a limit of 512 gives a height of 0.128,
        // which rounds to 0 and is raised to 1.
        first.width = std::clamp<std::uint32_t>(std::uint32_t(std::lround(width * fit)), 1u, limit);
        first.height = std::clamp<std::uint32_t>(std::uint32_t(std::lround(height * fit)), 1u, limit);
    }
    // The first size goes in unchecked, so the result is never empty; `make_chain` reads
    // `extents[0]` and `apply` starts its upsampling at `levels - 1`.
    std::vector<VkExtent2D> extents{first};
    while (extents.size() < bloom_max_levels) {
        const VkExtent2D last = extents.back();
        // Halving with rounding down gives the same sizes Vulkan gives the mips of the image, so
        // each extent fits its level as a render area.
        const VkExtent2D next{std::max(last.width / 2, 1u), std::max(last.height / 2, 1u)};
        if (std::min(next.width, next.height) < 2) break;
        extents.push_back(next);
    }
    return extents;
}

// The result is kept within 0..1, so one minus it, as the energy-conserving blend uses, cannot go
// negative.
float bloom_blend_factor(const Bloom& bloom, std::uint32_t level, std::uint32_t levels) {
    // 0 at the sharpest level, 1 at the blurriest.
    const float t = levels > 1 ? float(level) / float(levels - 1) : 0.0f;
    const float intensity = std::max(bloom.intensity, 0.0f);
    // The boost rises from nothing at the sharpest level; the higher the curvature, the sooner it is whole.
    const float curvature = std::clamp(bloom.low_frequency_boost_curvature, 0.0f, 0.9999f);
    // Curvature 0 makes the boost linear in `t`; at 0.5 the exponent is 2, so `t` = 0.5 already
    // gets 0.75 of it. The cap just under 1 keeps the divisor from reaching zero.
    float boost = (1.0f - std::pow(1.0f - t, 1.0f / (1.0f - curvature))) * bloom.low_frequency_boost;
    // Energy-conserving: what the boost adds is taken from the sharper levels, so it shrinks with intensity.
    if (bloom.composite_mode == Bloom::CompositeMode::EnergyConserving) boost *= 1.0f - std::min(intensity, 1.0f);
    // Levels past the high-pass cut fade out over as many levels again.
    const float cut = std::max(bloom.high_pass_frequency, 1e-4f);
    // With a cut of 0.25, a level at `t` = 0.25 keeps its full factor, one at 0.375 keeps half,
    // and from 0.5 on nothing is left. A cut of 1 or more fades no level. The floor on `cut`
    // avoids dividing by zero.
    const float high_pass = 1.0f - std::clamp((t - cut) / cut, 0.0f, 1.0f);
    // Intensity 0.2, boost 0.5, curvature 0.5 and cut 1 at `t` = 0.5, conserving energy: the boost
    // is 0.75 x 0.5 x 0.8 = 0.3, so the factor is 0.5.
    return std::clamp((intensity + boost) * high_pass, 0.0f, 1.0f);
}

// The closures share the state through a `shared_ptr`, since `std::function` needs copyable
// captures. `prepare` stays empty: the pipelines render to `hdr_format`, whatever the output's
// format.
PostProcessPass bloom_pass(Renderer::State& s) {
    auto state = std::make_shared<bloom::State>();
    bloom::init(s, *state);
    PostProcessPass pass;
    pass.name = "bloom";
    pass.record = [state](Renderer::State& s, VkCommandBuffer cmd, PostProcessFrame& frame) {
        const std::optional<Bloom>& settings = frame.camera.bloom;
        // When skipped, `frame.bloom` keeps its defaults, which weigh the scene at 1 and the bloom
        // at 0.
        if (settings && settings->intensity > 0.0f) frame.bloom = bloom::apply(s, *state, cmd, frame.scene, *settings);
    };
    // The shared pointer frees only the struct, so the Vulkan objects depend on this call.
    pass.destroy = [state](Renderer::State& s) { bloom::destroy(s, *state); };
    return pass;
}

}  // namespace engine
