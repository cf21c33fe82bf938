/*
 * Runs the Vulkan side of a frame: it owns the device, the pipelines, the default textures and the
 * per-frame resources, records a frame description into commands, and presents the result or
 * leaves it in an offscreen image. Frames in flight take turns with a `FrameContext`, whose fence
 * is waited on before anything it holds is reset, regrown or freed. A render gets its output
 * image, uploads assets, fills buffers, draws cameras that target images, then those of the
 * window, and submits. A skipped frame leaves before its fence is reset, so the next wait cannot
 * hang.
 */
#include "engine/render/renderer.hpp"

#include "engine_shaders_embedded.hpp"
#include "engine/app/frame_phases.hpp"
#include "engine/log/log.hpp"
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/pipeline_cache_file.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <type_traits>

// On 32-bit targets Vulkan defines non-dispatchable handles such as `VkSurfaceKHR` as 64-bit
// integers instead of pointers, so the header's declarations would clash with them.
static_assert(std::is_same_v<VkInstance, VkInstance_T*> && std::is_same_v<VkSurfaceKHR, VkSurfaceKHR_T*>,
              "renderer.hpp declares the Vulkan handles as 64-bit targets define them");

namespace engine {
namespace {

constexpr const char* target = "engine::render";

// Returns the time since `mark` and moves the mark to now, so successive calls cut a frame into
// adjoining spans.
double ms_since(std::chrono::steady_clock::time_point& mark) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
    mark = now;
    return ms;
}

void make_frame(Renderer::State& s, FrameContext& f) {
    VkDevice d = s.vk_device();
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // `end_timed_pass` begins the same command buffer again after submitting it. That resets the
    // buffer implicitly, which the pool must allow through this flag.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = s.device->queue_family;
    VELMORIN_VK(vkCreateCommandPool(d, &pool, nullptr, &f.pool));
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = f.pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VELMORIN_VK(vkAllocateCommandBuffers(d, &alloc, &f.cmd));
    VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // Made signalled, because the first `render` waits on this fence before anything was submitted
    // with it and would otherwise never return.
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    VELMORIN_VK(vkCreateFence(d, &fence, nullptr, &f.fence));
    VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VELMORIN_VK(vkCreateSemaphore(d, &semaphore, nullptr, &f.acquired));
    // What all sets of one frame may use together. The pool lacks the flag for freeing single
    // sets, so they go all at once when `begin_commands` resets it.
    VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 64},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1024},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4096},
    };
    VkDescriptorPoolCreateInfo descriptors{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    descriptors.maxSets = 2048;
    descriptors.poolSizeCount = 3;
    descriptors.pPoolSizes = sizes;
    VELMORIN_VK(vkCreateDescriptorPool(d, &descriptors, nullptr, &f.descriptors));
}

}  // namespace

// Lists the steps up front in their fixed order, so the report keeps that order whichever step
// ends first. A step missing from the list is added by `end_timed_pass`.
void Renderer::State::start_timed_frame() {
    if (!timing_passes()) return;
    for (std::string_view step : timed_steps) stats.pass_cpu_ms.push_back({step});
    pass_mark_ms = process_cpu_ms();
}

// Measures a step by cutting the command buffer at its end: what was recorded is submitted and
// waited for, and the CPU time the process used since the last mark is charged to the step. Work
// the driver does on the CPU for these commands is therefore included. Recording then goes on in
// the same buffer.
double Renderer::State::end_timed_pass(VkCommandBuffer cmd, std::string_view step) {
    if (!timing_passes()) return 0.0;
    VELMORIN_VK(vkEndCommandBuffer(cmd));
    vk::submit_and_wait(vk_device(), device->queue, cmd, pass_fence);
    const double now = process_cpu_ms();
    const double ms = now - pass_mark_ms;
    pass_mark_ms = now;
    auto timed = std::find_if(stats.pass_cpu_ms.begin(), stats.pass_cpu_ms.end(),
                              [&](const PassTime& t) { return t.name == step; });
    if (timed == stats.pass_cpu_ms.end()) timed = stats.pass_cpu_ms.insert(timed, {step});
    // Adds up, since a step may end more than once in a frame, for instance when several targets
    // are drawn.
    timed->cpu_ms += ms;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    // A buffer begun again has no pipeline, descriptor sets or dynamic state bound, so the next
    // step must bind its own.
    VELMORIN_VK(vkBeginCommandBuffer(cmd, &begin));
    return ms;
}

void Renderer::time_passes(bool on) {
    State& s = *state_;
    // Timing is refused with a window: the submits in `end_timed_pass` do not wait for the
    // acquired swapchain image. A call that changes nothing returns here too.
    if (on == s.timing_passes() || (on && !s.settings.headless)) return;
    if (on) {
        VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
        VELMORIN_VK(vkCreateFence(s.vk_device(), &fence, nullptr, &s.pass_fence));
    } else {
        // The fence must not be in use when it is destroyed.
        vkDeviceWaitIdle(s.vk_device());
        vkDestroyFence(s.vk_device(), s.pass_fence, nullptr);
        s.pass_fence = VK_NULL_HANDLE;
        // At least 1, so switching off before a frame was timed does not divide by zero.
        const double frames = double(std::max<std::uint64_t>(s.frames_timed, 1));
        std::vector<std::pair<double, std::string>> batches;
        // Totals become averages per frame: 30 ms and 90 batches over 60 frames read as 0.5 ms and
        // 2 batches, as `lround` takes 1.5 up.
        for (const auto& [label, time] : s.batch_cpu_ms)
            batches.emplace_back(time.ms / frames, label + " (" + std::to_string(std::lround(double(time.batches) / frames)) +
                                                       (label == "clear, resolve" ? ")" : " batches)"));
        // Sorting through reverse iterators puts the largest time first; equal times are ordered
        // by label.
        std::sort(batches.rbegin(), batches.rend());
        for (const auto& [ms, label] : batches) log::info(target, "scene batch {:.1f} ms a frame: {}", ms, label);
        s.batch_cpu_ms.clear();
        s.frames_timed = 0;
    }
}

// Distance between two cameras' uniforms in the shared buffer. Dynamic offsets must be multiples
// of the device's alignment, so the size is rounded up: 400 bytes at an alignment of 256 would
// take 512.
VkDeviceSize view_uniform_stride(const Renderer::State& s) {
    const VkDeviceSize alignment = std::max<VkDeviceSize>(1, s.device->properties.limits.minUniformBufferOffsetAlignment);
    return (sizeof(gpu::ViewUniforms) + alignment - 1) / alignment * alignment;
}

// Distance between two draws' custom uniforms: a device limit of 4 gives 16 bytes, one of 256
// gives 256.
VkDeviceSize custom_uniform_stride(const Renderer::State& s) {
    return std::max<VkDeviceSize>(16, s.device->properties.limits.minUniformBufferOffsetAlignment);
}

// A path that is not in the embedded table ends the program, so callers use the result without a
// check.
std::span<const std::byte> engine_shader(const char* path) {
    auto bytes = find_embedded(engine_shaders_embedded_table(), path);
    if (!bytes) {
        log::error(target, "shader {} is not embedded", path);
        std::abort();
    }
    return *bytes;
}

// Grows a per-frame host-visible buffer; the frame's fence has passed, so
// the old one can go at once.
bool ensure_buffer(Renderer::State& s, vk::Buffer& buffer, VkDeviceSize size, VkBufferUsageFlags usage) {
    // A buffer that is already large enough is kept as it is; nothing shrinks here.
    if (buffer.buffer && buffer.size >= size) return true;
    // The old contents are not carried over, so growing has to come before the frame's data is
    // written.
    if (buffer.buffer) vk::destroy_buffer(*s.device, *s.allocator, buffer);
    // Doubling from 64 KiB spares a new buffer for each small growth: a request for 200,000 bytes
    // gets 262,144.
    VkDeviceSize capacity = 64 * 1024;
    while (capacity < size) capacity *= 2;
    auto made = vk::create_buffer(*s.device, *s.allocator, capacity, usage, vk::MemoryUsage::Upload);
    if (!made) {
        log::error(target, "cannot make a per-frame buffer of {} bytes: {}", capacity, made.error());
        return false;
    }
    buffer = *made;
    return true;
}

namespace {

// An empty result means starting without a cache: no path is set, no file is there, or the reader
// turned the file down for this device. None of these keeps the renderer from being made.
std::vector<std::byte> read_kept_pipeline_cache(const RendererSettings& settings, const vk::Device& device) {
    if (settings.pipeline_cache_file.empty()) return {};
    const std::filesystem::path path(settings.pipeline_cache_file);
    std::error_code error;
    // With an error code passed in, `exists` does not throw; a path that cannot be examined counts
    // as absent.
    if (!std::filesystem::exists(path, error)) return {};
    auto kept = vk::read_pipeline_cache_file(path, vk::pipeline_cache_origin(device.properties));
    if (!kept) {
        log::info(target, "Ignoring the pipeline cache {}: {}", path.string(), kept.error());
        return {};
    }
    log::debug(target, "Pipeline cache of {} bytes read from {}", kept->size(), path.string());
    return std::move(*kept);
}

// Runs during teardown, so a failure is only logged. The result has three outcomes: an error, true
// for a file written, and false, which passes without a message.
void keep_pipeline_cache(const RendererSettings& settings, const vk::Device& device, const vk::PipelineCache& pipelines) {
    if (settings.pipeline_cache_file.empty()) return;
    const std::vector<std::byte> data = pipelines.data();
    auto written = vk::write_pipeline_cache_file(settings.pipeline_cache_file,
                                                 vk::pipeline_cache_origin(device.properties), data);
    if (!written)
        log::warn(target, "Could not keep the pipeline cache in {}: {}", settings.pipeline_cache_file,
                  written.error());
    else if (*written)
        log::debug(target, "Pipeline cache of {} bytes kept in {}", data.size(),
                   settings.pipeline_cache_file);
}

}  // namespace

// Builds the parts in the order they depend on each other: device, allocator, pipelines, frame
// slots, default textures, shadows, post-processing. On an error the half-built renderer is
// destroyed on return; without a device its destructor has nothing to do.
Result<std::unique_ptr<Renderer>> Renderer::create(const RendererSettings& settings) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->state_ = std::make_unique<State>();
    State& s = *renderer->state_;
    s.settings = settings;
    vk::DeviceSettings device_settings;
    device_settings.instance_extensions = settings.instance_extensions;
    device_settings.validation = settings.validation;
    device_settings.prefer_cpu = settings.prefer_cpu;
    // Left out when headless even if the settings hold a callback, as such a renderer presents to
    // no surface.
    if (!settings.headless) device_settings.create_surface = settings.create_surface;
    auto device = vk::create_device(device_settings);
    if (!device) return unexpected(device.error());
    s.device = std::move(*device);
    s.allocator = std::make_unique<vk::Allocator>(*s.device, settings.force_staging);
    const std::vector<std::byte> kept_cache = read_kept_pipeline_cache(settings, *s.device);
    s.pipelines = std::make_unique<vk::PipelineCache>(
        *s.device, vk::ShaderCode{engine_shader("shaders/engine/standard.vert.spv"), engine_shader("shaders/engine/standard.frag.spv"),
                       engine_shader("shaders/engine/composite.vert.spv"),
                       engine_shader("shaders/engine/composite.frag.spv"), engine_shader("shaders/engine/ui.vert.spv"),
                       engine_shader("shaders/engine/ui.frag.spv")},
        kept_cache, settings.pipeline_threads);
    for (FrameContext& f : s.frames) make_frame(s, f);

    SamplerDescriptor nearest;
    nearest.mag_filter = nearest.min_filter = nearest.mipmap_filter = FilterMode::Nearest;
    s.scene_sampler = s.sampler_for(nearest);
    s.ui_atlas_sampler = s.sampler_for(SamplerDescriptor{});
    bool ok = true;
    // With `&=` the later uploads are still tried after one has failed. The outcome is looked at
    // only after the submit, once the staging memory has been let go.
    s.device->immediate_submit([&](VkCommandBuffer cmd) {
        // White is neutral when a texture is multiplied into a colour.
        ok &= s.upload_image(cmd, s.white_texture, solid_image(1, 1, ImageFormat::Rgba8Srgb, 255, 255, 255, 255));
        // As a normal, 128, 128, 255 decodes to roughly (0, 0, 1), straight out of the surface.
        // The format is Unorm because these are directions, which the sRGB curve would bend.
        ok &= s.upload_image(cmd, s.flat_normal_texture, solid_image(1, 1, ImageFormat::Rgba8Unorm, 128, 128, 255, 255));
        ok &= s.upload_image(cmd, s.transparent_texture, solid_image(1, 1, ImageFormat::Rgba8Srgb, 0, 0, 0, 0));
    });
    s.frame().deletions.flush();  // the staging copies are done
    if (!ok) return unexpected(std::string("cannot make the default textures"));
    s.base_stand_in = s.white_texture;  // shares its texture, freed with it
    SamplerDescriptor nearest_texels;
    nearest_texels.mag_filter = nearest_texels.min_filter = FilterMode::Nearest;
    s.base_stand_in.sampler = s.sampler_for(nearest_texels);
    init_shadows(s);
    auto chain = make_post_process_chain(s);
    if (!chain) return unexpected(chain.error());
    s.post_process = std::move(*chain);
    // The order in which `start_timed_frame` lists the steps; the post-process passes sit between
    // the scene and the interface.
    s.timed_steps = {uploads_step, shadows_step, scene_step};
    for (const PostProcessPass& pass : s.post_process.passes) s.timed_steps.push_back(pass.name);
    s.timed_steps.push_back(interface_step);
    return renderer;
}

// Takes things down against the order of creation: pipeline threads stop, the GPU goes idle, then
// everything made from the device is freed. The allocator must outlive the buffers and textures,
// and the device must outlive the allocator.
Renderer::~Renderer() {
    if (!state_ || !state_->device) return;
    State& s = *state_;
    VkDevice d = s.vk_device();
    s.pipelines->stop();  // nothing is made while the rest goes
    vkDeviceWaitIdle(d);
    destroy_shadows(s);
    destroy_post_process_chain(s, s.post_process);
    if (s.pass_fence) vkDestroyFence(d, s.pass_fence, nullptr);
    for (FrameContext& f : s.frames) {
        // The queued deletions use the device and the allocator, so they have to run while both
        // still exist.
        f.deletions.flush();
        vk::destroy_buffer(*s.device, *s.allocator, f.custom_uniforms);
        vk::destroy_buffer(*s.device, *s.allocator, f.uniforms);
        vk::destroy_buffer(*s.device, *s.allocator, f.instances);
        vk::destroy_buffer(*s.device, *s.allocator, f.joints);
        vk::destroy_buffer(*s.device, *s.allocator, f.ui_instances);
        vk::destroy_buffer(*s.device, *s.allocator, f.ui_stops);
        vkDestroyDescriptorPool(d, f.descriptors, nullptr);
        vkDestroySemaphore(d, f.acquired, nullptr);
        vkDestroyFence(d, f.fence, nullptr);
        vkDestroyCommandPool(d, f.pool, nullptr);
    }
    for (GpuMesh& mesh : s.meshes) {
        vk::destroy_buffer(*s.device, *s.allocator, mesh.vertices);
        vk::destroy_buffer(*s.device, *s.allocator, mesh.indices);
    }
    for (GpuImage& image : s.images) vk::destroy_texture(*s.device, *s.allocator, image.texture);
    // `base_stand_in` is not destroyed as well: it shares this texture, which would then be freed
    // twice.
    vk::destroy_texture(*s.device, *s.allocator, s.white_texture.texture);
    vk::destroy_texture(*s.device, *s.allocator, s.flat_normal_texture.texture);
    vk::destroy_texture(*s.device, *s.allocator, s.transparent_texture.texture);
    vk::destroy_texture(*s.device, *s.allocator, s.ui_atlas);
    const auto destroy_scene = [&](SceneTarget& t) {
        for (vk::Texture* texture : {&t.color, &t.depth, &t.msaa_color, &t.msaa_depth})
            vk::destroy_texture(*s.device, *s.allocator, *texture);
    };
    for (auto& [slot, t] : s.image_targets) destroy_scene(t);
    destroy_scene(s.window_target);
    vk::destroy_texture(*s.device, *s.allocator, s.headless_output);
    for (auto& [descriptor, sampler] : s.samplers) vkDestroySampler(d, sampler, nullptr);
    vk::destroy_swapchain(*s.device, s.swapchain);
    // The last moment for this: the data comes out of the pipeline cache and the origin out of the
    // device, and both go next.
    keep_pipeline_cache(s.settings, *s.device, *s.pipelines);
    s.pipelines.reset();
    s.allocator.reset();
    s.device.reset();
}

const RenderStats& Renderer::stats() const { return state_->stats; }

void Renderer::mark_pipelines() { state_->pipelines->mark(); }

std::vector<std::string> Renderer::pipelines_since_mark() const {
    std::vector<std::string> names;
    for (const vk::PipelineKey& key : state_->pipelines->made_after_mark()) {
        // Only the two custom shader kinds belong to a registered type; for the others no type is
        // looked up and null is passed.
        const bool custom = key.shader == vk::ShaderKind::Custom || key.shader == vk::ShaderKind::UiCustom;
        names.push_back(vk::describe_pipeline(key, custom ? state_->pipelines->custom_type(key.custom_type) : nullptr));
    }
    return names;
}
std::uint32_t Renderer::validation_messages() const { return state_->device->validation_messages.load(); }
// True when the allocator finds no GPU memory that the CPU can map.
bool Renderer::uploads_go_through_staging() const { return !state_->allocator->gpu_memory_is_mappable(); }
void Renderer::wait_idle() { vkDeviceWaitIdle(state_->vk_device()); }

// Takes effect at the next `render`, where `ensure_headless_output` sees the new size. Zero is
// raised to 1, since an image cannot have an empty side.
void Renderer::set_headless_size(std::uint32_t width, std::uint32_t height) {
    state_->settings.width = std::max(width, 1u);
    state_->settings.height = std::max(height, 1u);
}

// Makes a pipeline before the material's first draw. The key has to match the one the draw will
// ask for, or the work goes into a pipeline that draw does not use. Sample counts are folded into
// two cases: 0 and 1 become 1, while 2, 4 and 8 become 4.
void Renderer::prepare_material(const StandardMaterial& material, PrimitiveTopology topology, std::uint8_t samples,
                                PipelineBuild build) {
    vk::PipelineKey key = vk::standard_pipeline_key(material, topology, hdr_format, depth_format, samples > 1 ? 4 : 1);
    // A normal map is drawn once its image is there: by the time the material is drawn.
    if (state_->settings.specialise_materials)
        key = vk::specialised_key(key, material_flags(material, material.normal_map_texture.is_valid()));
    // In the background the key is only queued; otherwise `get` returns once the pipeline is
    // there.
    if (build == PipelineBuild::InBackground) state_->pipelines->prepare(key);
    else state_->pipelines->get(key);
}

std::size_t Renderer::wait_for_pipelines() {
    // Counted before the wait, so the caller learns how many it had to wait for; 0 means they were
    // all ready.
    const std::size_t unfinished = state_->pipelines->unfinished();
    state_->pipelines->wait_prepared();
    return unfinished;
}

std::size_t Renderer::pipelines_unfinished() const { return state_->pipelines->unfinished(); }

// The GPU must be idle first, and the swapchain goes before the surface it was made from. With the
// surface null, a second call returns at once and `acquire_swapchain_image` skips the frames that
// follow.
void Renderer::release_surface() {
    State& s = *state_;
    if (!s.device->surface) return;
    vkDeviceWaitIdle(s.vk_device());
    vk::destroy_swapchain(*s.device, s.swapchain);
    vkDestroySurfaceKHR(s.device->instance, s.device->surface, nullptr);
    s.device->surface = VK_NULL_HANDLE;
    log::debug(target, "released the window's swapchain and surface");
}

bool Renderer::has_surface() const { return state_->device->surface != VK_NULL_HANDLE; }

namespace {

// The image a frame ends in: the swapchain's it acquired (or the headless output) and its size.
struct FrameImage {
    // Stays 0 for a headless renderer, which has no swapchain to index.
    std::uint32_t index = 0;
    VkExtent2D extent{};
};

// The window's output: the next swapchain image, the swapchain rebuilt first when the drawable's size
// changed; false when there is nothing to draw on this frame.
bool acquire_swapchain_image(Renderer::State& s, FrameContext& frame, PixelExtent drawable,
                             std::chrono::steady_clock::time_point& mark, FrameImage& image) {
    if (drawable.width == 0 || drawable.height == 0) return false;  // minimised
    if (!s.device->surface) return false;                             // the window is going away
    // Against the size asked for, not the swapchain's: a surface that clamps the extent would
    // otherwise be rebuilt every frame.
    const VkExtent2D wanted{drawable.width, drawable.height};
    // Besides a changed size, this covers the first frame and a swapchain marked dirty by an
    // earlier acquire or present.
    if (s.swapchain_dirty || !s.swapchain.swapchain || s.swapchain.built_for.width != wanted.width ||
        s.swapchain.built_for.height != wanted.height) {
        auto status = vk::rebuild_swapchain(*s.device, s.swapchain, wanted, s.settings.vsync);
        // Counts attempts, including those that fail.
        ++s.stats.swapchain_builds;
        if (!status) {
            log::error(target, "{}", status.error());
            return false;
        }
        if (*status == vk::SwapchainStatus::ZeroSize) return false;
        // Cleared only after a rebuild that worked, so one that failed or met a zero size is tried
        // again next frame.
        s.swapchain_dirty = false;
    }
    // Blocks without a time limit until an image is free. The GPU may touch the image only after
    // `frame.acquired` is signalled, which `submit_frame` waits for.
    const VkResult acquired =
        vkAcquireNextImageKHR(s.vk_device(), s.swapchain.swapchain, UINT64_MAX, frame.acquired, VK_NULL_HANDLE,
                              &image.index);
    // No image was handed out and the semaphore will not be signalled, so the frame can be dropped
    // here without leaving anything pending.
    if (acquired == VK_ERROR_OUT_OF_DATE_KHR) {
        s.swapchain_dirty = true;
        return false;
    }
    s.stats.acquire_ms = ms_since(mark);
    // A suboptimal swapchain still handed out an image and will signal the semaphore, so this
    // frame has to be drawn and presented. The rebuild waits for the next one.
    if (acquired == VK_SUBOPTIMAL_KHR) s.swapchain_dirty = true;
    else if (acquired != VK_SUCCESS) vk::fail(acquired, "vkAcquireNextImageKHR", __FILE__, __LINE__);
    image.extent = s.swapchain.extent;
    return true;
}

// The headless output at `extent`, made again when the size changed; false when it cannot be made.
bool ensure_headless_output(Renderer::State& s, FrameContext& frame, VkExtent2D extent) {
    if (s.headless_output.image && s.headless_output.extent.width == extent.width &&
        s.headless_output.extent.height == extent.height)
        return true;
    if (s.headless_output.image) {
        auto old = s.headless_output;
        // Another frame in flight may still use the old image, so it is freed after this slot's
        // fence has next passed. The lambda holds its own copy, as the member is overwritten
        // below.
        frame.deletions.push([&s, old]() mutable { vk::destroy_texture(*s.device, *s.allocator, old); });
    }
    auto output = vk::create_texture(*s.device, *s.allocator, extent, headless_format,
                                     VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
    if (!output) {
        log::error(target, "cannot make the headless output: {}", output.error());
        s.headless_output = {};
        return false;
    }
    s.headless_output = *output;
    // A fresh image has no contents: its layout starts undefined, and `read_back` refuses until a
    // frame was drawn into it.
    s.headless_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    s.headless_drawn = false;
    return true;
}

// The frame's pools reset and its command buffer begun.
VkCommandBuffer begin_commands(Renderer::State& s, FrameContext& frame) {
    VkDevice d = s.vk_device();
    // Valid only after the wait on this frame's fence in `render`, since the GPU may not be using
    // pools that are reset.
    VELMORIN_VK(vkResetCommandPool(d, frame.pool, 0));
    VELMORIN_VK(vkResetDescriptorPool(d, frame.descriptors, 0));
    // The custom sets came from the descriptor pool just reset, so keeping them would leave
    // dangling handles.
    frame.custom_sets.clear();
    frame.custom_cursor = 0;
    VkCommandBuffer cmd = frame.cmd;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VELMORIN_VK(vkBeginCommandBuffer(cmd, &begin));
    return cmd;
}

// The uploads step: new and changed assets, the interface's atlas and the shadow map's size.
void upload_frame_assets(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const RenderAssets& assets) {
    s.start_timed_frame();
    // Recorded ahead of the draws in the same command buffer, so the frame already draws with what
    // it uploads.
    s.sync_assets(cmd, assets);
    s.sync_ui_atlas(cmd, f.ui.atlas);
    // Full size only while some light casts shadows: the map is 4 layers of 16-bit depth.
    const bool shadows = std::any_of(f.directional_lights.begin(), f.directional_lights.end(),
                                     [](const DirectionalLightItem& item) { return item.light.shadows_enabled; });
    // At a size of 2048 the map takes 4 x 2048 x 2048 x 2 bytes, or 32 MiB; at 16 it takes 2 KiB.
    ensure_shadow_map(s, cmd, shadows ? f.shadow_map_size : 16);
    s.end_timed_pass(cmd, uploads_step);
}

// The active cameras in order, by target.
struct FrameCameras {
    // Points into the `RenderFrame`, whose camera list must stay unchanged while this is in use.
    std::vector<const CameraItem*> ordered;
    // Keyed by image slot and walked in rising slot order, so a camera's `order` counts only among
    // cameras with the same target.
    std::map<std::uint32_t, std::vector<const CameraItem*>> by_image;
    std::vector<const CameraItem*> window;
};

// Cameras by target; image targets first so the window may show them.
void sort_cameras(const Renderer::State& s, const RenderFrame& f, FrameCameras& cameras) {
    for (const CameraItem& camera : f.cameras)
        if (camera.camera.is_active) cameras.ordered.push_back(&camera);
    // Stable, so cameras of equal `order` stay as they were listed: A, B, C with orders 1, 0, 1
    // give B, A, C.
    std::stable_sort(cameras.ordered.begin(), cameras.ordered.end(),
                     [](const CameraItem* a, const CameraItem* b) { return a->camera.order < b->camera.order; });
    for (const CameraItem* camera : cameras.ordered) {
        // A camera whose image is not on the GPU, or is no render target, is dropped without a
        // message. It remains in `ordered` and still counts towards the buffer sizes.
        if (camera->camera.target.kind == RenderTarget::Kind::Window) cameras.window.push_back(camera);
        else if (s.gpu_image(camera->camera.target.image) && s.gpu_image(camera->camera.target.image)->render_target)
            cameras.by_image[camera->camera.target.image.index].push_back(camera);
    }
}

// Grows the frame's uniform, instance, joint and custom uniform buffers to what `camera_count` cameras
// draw, and copies the joints in; false when one cannot grow.
bool prepare_frame_buffers(Renderer::State& s, FrameContext& frame, const RenderFrame& f, std::size_t camera_count) {
    const VkDeviceSize uniform_stride = view_uniform_stride(s);
    // Each buffer is asked for at least one element, so there is something to bind in an empty
    // frame. For instances, 100 draws seen by 2 cameras reserve 400 entries: 200 for the draws and
    // 200 for shadow casters.
    bool buffers_ok = ensure_buffer(s, frame.uniforms, uniform_stride * std::max<std::size_t>(camera_count, 1),
                                    VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT) &&
                      // Each camera's draws, then its shadow casters' copies.
                      ensure_buffer(s, frame.instances,
                                    sizeof(gpu::InstanceData) *
                                        std::max<std::size_t>(2 * f.draws.size() * camera_count, 1),
                                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) &&
                      ensure_buffer(s, frame.joints,
                                    sizeof(glm::mat4) * std::max<std::size_t>(f.joint_matrices.size(), 1),
                                    VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    // Meshes and interface batches with a custom material share one uniform buffer, reserved as if
    // each were drawn by each camera: 3 of them with 2 cameras take 6 slots.
    std::size_t custom_draws = 0;
    for (const DrawItem& draw : f.draws) custom_draws += draw.custom_type >= 0 ? 1 : 0;
    for (const UiBatch& batch : f.ui.batches) custom_draws += batch.material_type >= 0 ? 1 : 0;
    const VkDeviceSize custom_stride = custom_uniform_stride(s);
    buffers_ok = buffers_ok && ensure_buffer(s, frame.custom_uniforms,
                                             custom_stride * std::max<std::size_t>(custom_draws * std::max<std::size_t>(camera_count, 1), 1),
                                             VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT);
    // Written only after the buffers have grown, because `ensure_buffer` drops earlier contents.
    if (buffers_ok && !f.joint_matrices.empty())
        std::memcpy(frame.joints.allocation.mapped, f.joint_matrices.data(), sizeof(glm::mat4) * f.joint_matrices.size());
    return buffers_ok;
}

// The frame's view set: its uniforms, instances, joints and the shadow map; none when it cannot be had.
VkDescriptorSet write_view_set(Renderer::State& s, FrameContext& frame) {
    VkDevice d = s.vk_device();
    VkDescriptorSet view_set = allocate_set(s, s.pipelines->view_set_layout());
    if (!view_set) return view_set;
    // The range covers a single camera. The binding is dynamic, so the offset given when the set
    // is bound, a multiple of `view_uniform_stride`, selects whose uniforms are read, and one set
    // serves the whole frame.
    VkDescriptorBufferInfo uniform{frame.uniforms.buffer, 0, sizeof(gpu::ViewUniforms)};
    VkDescriptorBufferInfo storage{frame.instances.buffer, 0, VK_WHOLE_SIZE};
    VkDescriptorBufferInfo joints{frame.joints.buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet writes[3]{{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}, {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET},
                                   {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET}};
    // Has to come after `ensure_shadow_map`, which settles the map this frame uses.
    vk::write_sampled_image(d, view_set, 3, shadow_map_view(s), shadow_map_sampler(s));
    writes[0].dstSet = view_set;
    writes[0].dstBinding = 0;
    writes[0].descriptorCount = 1;
    writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    writes[0].pBufferInfo = &uniform;
    writes[1].dstSet = view_set;
    writes[1].dstBinding = 1;
    writes[1].descriptorCount = 1;
    writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[1].pBufferInfo = &storage;
    writes[2].dstSet = view_set;
    writes[2].dstBinding = 2;
    writes[2].descriptorCount = 1;
    writes[2].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    writes[2].pBufferInfo = &joints;
    vkUpdateDescriptorSets(d, 3, writes, 0, nullptr);
    return view_set;
}

// Where the window's cameras end: the headless output, or the acquired swapchain image.
Output window_output(Renderer::State& s, const FrameImage& image) {
    // The pointer leads to the tracked layout, so a change made while drawing is remembered for
    // the next frame. The headless image ends as a transfer source, the layout `read_back` copies
    // from.
    if (s.settings.headless)
        return {s.headless_output.image, s.headless_output.view, headless_format, image.extent, &s.headless_layout,
                VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL};
    const Output out{s.swapchain.images[image.index], s.swapchain.views[image.index], s.swapchain.format, image.extent,
                     &s.swapchain.layouts[image.index], VK_IMAGE_LAYOUT_PRESENT_SRC_KHR};
    // Whatever the image held before is not ours to keep.
    *out.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    return out;
}

// The frame's commands to the queue, after the image is acquired and signalling it is drawn.
void submit_frame(Renderer::State& s, FrameContext& frame, VkCommandBuffer cmd, const FrameImage& image) {
    VkCommandBufferSubmitInfo cmd_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    cmd_info.commandBuffer = cmd;
    VkSemaphoreSubmitInfo wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    wait.semaphore = frame.acquired;
    // The whole frame, uploads included, waits until the image is available.
    wait.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &cmd_info;
    // A headless frame acquires and presents nothing; waiting on a semaphore that no one signals
    // would stall the queue.
    if (!s.settings.headless) {
        // One semaphore per swapchain image, not per frame slot: presentation may hold it until
        // the same image is acquired again, and a slot can come round sooner than that.
        signal.semaphore = s.swapchain.render_finished[image.index];
        signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
        submit.waitSemaphoreInfoCount = 1;
        submit.pWaitSemaphoreInfos = &wait;
        submit.signalSemaphoreInfoCount = 1;
        submit.pSignalSemaphoreInfos = &signal;
    }
    // Reset only when the submit follows at once. A frame skipped earlier leaves the fence
    // signalled, so the next wait on this slot returns immediately.
    VELMORIN_VK(vkResetFences(s.vk_device(), 1, &frame.fence));
    VELMORIN_VK(vkQueueSubmit2(s.device->queue, 1, &submit, frame.fence));
}

void present_frame(Renderer::State& s, const FrameImage& image, std::chrono::steady_clock::time_point& mark) {
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.waitSemaphoreCount = 1;
    // The semaphore `submit_frame` signals for this image, so it is not shown before it is drawn.
    present.pWaitSemaphores = &s.swapchain.render_finished[image.index];
    present.swapchainCount = 1;
    present.pSwapchains = &s.swapchain.swapchain;
    present.pImageIndices = &image.index;
    const VkResult presented = vkQueuePresentKHR(s.device->queue, &present);
    s.stats.present_ms = ms_since(mark);
    // A suboptimal result also ends up here: the picture was shown, but the swapchain is rebuilt
    // before the next frame.
    if (presented != VK_SUCCESS) {
        // Every present failure short of a lost device is answered by a rebuild.
        if (presented == VK_ERROR_DEVICE_LOST) vk::fail(presented, "vkQueuePresentKHR", __FILE__, __LINE__);
        s.swapchain_dirty = true;
    }
}

}  // namespace

// Returns `Skipped` only before any command is recorded. From `begin_commands` on the frame is
// submitted even if parts of it cannot be drawn, because an acquired image has to be presented and
// its semaphore waited on.
FrameStatus Renderer::render(const RenderFrame& f, const RenderAssets& assets, PixelExtent drawable) {
    State& s = *state_;
    s.stats = RenderStats{};
    s.uploaded = UploadedAssets{};
    // Comes before the early return, so the atlas of a skipped frame is noted as well.
    s.note_ui_atlas(f.ui.atlas);
    FrameContext& frame = s.frame();
    auto mark = std::chrono::steady_clock::now();
    // Once this returns, the GPU is done with all this slot holds: its pools, its buffers and the
    // deletions queued on it.
    VELMORIN_VK(vkWaitForFences(s.vk_device(), 1, &frame.fence, VK_TRUE, UINT64_MAX));
    s.stats.fence_wait_ms = ms_since(mark);
    frame.deletions.flush();

    // Starts with the headless size; with a window, `acquire_swapchain_image` puts in the index
    // and the swapchain's extent.
    FrameImage image{0, {s.settings.width, s.settings.height}};
    const bool has_image = s.settings.headless ? ensure_headless_output(s, frame, image.extent)
                                               : acquire_swapchain_image(s, frame, drawable, mark, image);
    if (!has_image) return FrameStatus::Skipped;

    const VkCommandBuffer cmd = begin_commands(s, frame);
    upload_frame_assets(s, cmd, f, assets);
    FrameCameras cameras;
    sort_cameras(s, f, cameras);
    const bool buffers_ok = prepare_frame_buffers(s, frame, f, cameras.ordered.size());
    const VkDescriptorSet view_set = buffers_ok ? write_view_set(s, frame) : VK_NULL_HANDLE;
    // Cameras cannot draw without the view set. Their lists are emptied, but the frame goes on, so
    // the window's output still passes through `draw_target` and is presented.
    if (!view_set) {
        cameras.by_image.clear();
        cameras.window.clear();
    }

    // Carried from target to target, because all cameras of the frame share the same uniform and
    // instance buffers. Starting over would put new data where commands already recorded read
    // theirs.
    std::uint32_t uniform_slot = 0, instance_cursor = 0;
    for (auto& [slot, targeted] : cameras.by_image) {
        GpuImage& target_image = s.images[slot];
        SceneTarget& scene = s.image_targets[slot];
        // A target that cannot be made costs its own cameras this frame and leaves the others
        // alone.
        if (!s.ensure_target(scene, target_image.texture.extent)) continue;
        // Ends in the layout shaders sample from, so the window's cameras can show the image in
        // this same frame.
        const Output out{target_image.texture.image,  target_image.texture.view, target_image.texture.format,
                         target_image.texture.extent, &target_image.layout,     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        draw_target(s, cmd, f, assets, targeted, scene, out, uniform_slot, instance_cursor, view_set);
    }
    const Output window_out = window_output(s, image);
    // Called even when no camera draws to the window: the interface goes with this target alone,
    // and the output must reach its final layout.
    if (s.ensure_target(s.window_target, image.extent))
        draw_target(s, cmd, f, assets, cameras.window, s.window_target, window_out, uniform_slot, instance_cursor,
                    view_set, &f.ui);
    s.stats.pipelines = s.pipelines->size();
    if (s.timing_passes()) ++s.frames_timed;
    VELMORIN_VK(vkEndCommandBuffer(cmd));
    s.stats.record_ms = ms_since(mark);

    submit_frame(s, frame, cmd, image);
    s.stats.submit_ms = ms_since(mark);
    // With a window the image is shown now; a headless frame instead allows `read_back` from here
    // on.
    if (!s.settings.headless) present_frame(s, image, mark);
    else s.headless_drawn = true;
    // Only a drawn frame moves on to the next slot. A skipped one returned above and uses the same
    // slot again.
    s.frame_index = (s.frame_index + 1) % frames_in_flight;
    ++s.frame_number;
    return FrameStatus::Drawn;
}

// Stalls the device, copies the last headless frame into a buffer the CPU can read, and returns it
// as tightly packed pixels.
Result<RgbaImage> Renderer::read_back() {
    State& s = *state_;
    if (!s.settings.headless) return unexpected(std::string("read back is for headless renderers"));
    if (!s.headless_drawn || !s.headless_output.image) return unexpected(std::string("nothing has been drawn yet"));
    vkDeviceWaitIdle(s.vk_device());
    const VkExtent2D extent = s.headless_output.extent;
    // Four bytes a pixel: 1280 x 720 gives 3,686,400. The first factor is widened so that the
    // product is worked out in 64 bits.
    const VkDeviceSize size = VkDeviceSize(extent.width) * extent.height * 4;
    auto buffer = vk::create_buffer(*s.device, *s.allocator, size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                    vk::MemoryUsage::Readback);
    if (!buffer) return unexpected(buffer.error());
    s.device->immediate_submit([&](VkCommandBuffer cmd) {
        // The buffer's row length and image height stay 0, which Vulkan reads as rows without
        // padding, as `write_png` requires.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {extent.width, extent.height, 1};
        // No transition is needed: `window_output` had the last frame leave the image in this
        // layout.
        vkCmdCopyImageToBuffer(cmd, s.headless_output.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                               &region);
        // Makes the copied bytes visible to the CPU, which reads them through the mapped pointer
        // below.
        vk::memory_barrier(cmd, VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
    });
    RgbaImage image;
    image.width = extent.width;
    image.height = extent.height;
    image.pixels.resize(size);
    std::memcpy(image.pixels.data(), buffer->allocation.mapped, size);
    vk::destroy_buffer(*s.device, *s.allocator, *buffer);
    return image;
}

}  // namespace engine
