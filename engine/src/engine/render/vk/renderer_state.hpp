#pragma once
// Internal state of the renderer, shared by its implementation files.
#include "engine/render/vk/device.hpp"
#include "engine/render/vk/memory.hpp"
#include "engine/render/vk/pipelines.hpp"
#include "engine/render/vk/post_process/chain.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/vk/shadow.hpp"
#include "engine/render/vk/swapchain.hpp"

#include <array>
#include <initializer_list>
#include <span>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

inline constexpr std::uint32_t frames_in_flight = 2;
inline constexpr VkFormat hdr_format = VK_FORMAT_R16G16B16A16_SFLOAT;
inline constexpr VkFormat depth_format = VK_FORMAT_D32_SFLOAT;
inline constexpr VkFormat headless_format = VK_FORMAT_R8G8B8A8_SRGB;

// The steps `Renderer::time_passes` reports besides the post-process passes, which go by their own names.
inline constexpr std::string_view uploads_step = "uploads";
inline constexpr std::string_view shadows_step = "shadows";
inline constexpr std::string_view scene_step = "scene";
inline constexpr std::string_view interface_step = "interface";

// Work to run once the GPU is done with a frame (freed buffers, images).
struct DeletionQueue {
    std::vector<std::function<void()>> items;
    void push(std::function<void()> item) { items.push_back(std::move(item)); }
    void flush() {
        for (auto& item : items) item();
        items.clear();
    }
};

struct FrameContext {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    VkSemaphore acquired = VK_NULL_HANDLE;
    VkDescriptorPool descriptors = VK_NULL_HANDLE;
    DeletionQueue deletions;
    vk::Buffer uniforms;   // one ViewUniforms slot per camera
    vk::Buffer instances;  // InstanceData for every draw of every camera
    vk::Buffer joints;
    vk::Buffer ui_instances;
    vk::Buffer ui_stops;
    vk::Buffer custom_uniforms;  // one 16-byte slot per custom material draw, at the uniform alignment
    std::uint32_t custom_cursor = 0;
    std::vector<VkDescriptorSet> custom_sets;  // by custom type, made on first use in the frame
};

struct GpuMesh {
    std::uint32_t generation = 0;
    std::uint64_t version = 0;
    vk::Buffer vertices;
    vk::Buffer indices;
    std::uint32_t count = 0;  // indices, or vertices when not indexed
    bool indexed = false;
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    glm::vec3 bounds_min{0.0f}, bounds_max{0.0f};  // of the positions, unskinned
};

struct GpuImage {
    std::uint32_t generation = 0;
    std::uint64_t version = 0;
    vk::Texture texture;
    VkSampler sampler = VK_NULL_HANDLE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    bool render_target = false;
};

// The HDR colour and depth a render target's cameras draw into, one camera after the other; a
// multisampled camera draws into the `msaa_` pair and resolves into `color`.
struct SceneTarget {
    vk::Texture color;
    vk::Texture depth;
    vk::Texture msaa_color;
    vk::Texture msaa_depth;
    VkImageLayout color_layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

struct Renderer::State {
    RendererSettings settings;
    std::unique_ptr<vk::Device> device;
    std::unique_ptr<vk::Allocator> allocator;
    std::unique_ptr<vk::PipelineCache> pipelines;
    vk::Swapchain swapchain;
    bool swapchain_dirty = true;
    std::array<FrameContext, frames_in_flight> frames;
    std::uint32_t frame_index = 0;
    std::uint64_t frame_number = 0;

    vk::Texture headless_output;
    VkImageLayout headless_layout = VK_IMAGE_LAYOUT_UNDEFINED;
    bool headless_drawn = false;

    SceneTarget window_target;
    std::unordered_map<std::uint32_t, SceneTarget> image_targets;  // by image slot

    std::vector<GpuMesh> meshes;  // by mesh slot
    std::vector<GpuImage> images;  // by image slot
    std::vector<std::pair<SamplerDescriptor, VkSampler>> samplers;
    VkSampler scene_sampler = VK_NULL_HANDLE;
    GpuImage white_texture;
    // The white texture as a standard material without one reads it: through a nearest sampler, like
    // pixel-art textures. One pixel reads alike through any; the software device compiles a shader variant
    // per sampler kind a pipeline meets, so the stand-in is not one of its own.
    GpuImage base_stand_in;
    GpuImage flat_normal_texture;
    GpuImage transparent_texture;  // stands in for an interface image whose copy failed

    // The text engine's glyph atlas on the GPU, and what changed in it since the last upload.
    vk::Texture ui_atlas;
    VkSampler ui_atlas_sampler = VK_NULL_HANDLE;
    std::uint32_t ui_atlas_generation = 0;
    bool ui_atlas_stale = true;  // the whole atlas goes up next
    std::uint32_t ui_pending_x0 = 0, ui_pending_y0 = 0, ui_pending_x1 = 0, ui_pending_y1 = 0;

    ShadowState shadow;
    PostProcessChain post_process;

    RenderStats stats;
    UploadedAssets uploaded;  // by the last frame

    // Renderer::time_passes: the fence each pass is waited on, and the process's CPU time at the last mark.
    VkFence pass_fence = VK_NULL_HANDLE;
    double pass_mark_ms = 0.0;
    std::vector<std::string_view> timed_steps;  // what a timed frame reports, in its order
    // The scene pass's share by batch (what it draws), summed over the frames timed with the batches
    // counted, and those frames.
    struct BatchTime {
        double ms = 0.0;
        std::uint64_t batches = 0;
    };
    std::map<std::string, BatchTime> batch_cpu_ms;
    std::uint64_t frames_timed = 0;
    bool timing_passes() const { return pass_fence != VK_NULL_HANDLE; }
    // While passes are timed: submits what `cmd` holds, waits for it, adds the CPU time since the last mark
    // to `step` and begins `cmd` again; returns that time. Else nothing.
    double end_timed_pass(VkCommandBuffer cmd, std::string_view step);
    // While passes are timed: the frame's steps at nothing, and the mark.
    void start_timed_frame();

    FrameContext& frame() { return frames[frame_index]; }
    VkDevice vk_device() const { return device->device; }

    // gpu_assets.cpp
    VkSampler sampler_for(const SamplerDescriptor& descriptor);
    // Uploads what changed, drops what was removed, records copies into `cmd`.
    void sync_assets(VkCommandBuffer cmd, const RenderAssets& assets);
    const GpuMesh* gpu_mesh(Handle<Mesh> handle) const;
    const GpuImage* gpu_image(Handle<Image> handle) const;
    bool upload_image(VkCommandBuffer cmd, GpuImage& gpu, const Image& image);
    void destroy_image(GpuImage& gpu);
    void destroy_mesh(GpuMesh& gpu);
    void destroy_target(SceneTarget& target);
    bool ensure_target(SceneTarget& target, VkExtent2D extent);
    bool ensure_msaa_target(SceneTarget& target, VkExtent2D extent, std::uint8_t samples);
    bool make_attachments(VkExtent2D extent, VkImageUsageFlags color_usage, VkImageUsageFlags depth_usage,
                          VkSampleCountFlagBits samples, vk::Texture& color, vk::Texture& depth);
    // Frees the textures once the GPU is done with this frame, and forgets them.
    void defer_destroy(std::initializer_list<vk::Texture*> textures);

    // ui_pass.cpp
    // Remembers what of the atlas needs uploading, even for a frame that is then skipped.
    void note_ui_atlas(const UiAtlasView& atlas);
    void sync_ui_atlas(VkCommandBuffer cmd, const UiAtlasView& atlas);
};

// Where a render target's scene is composed to.
struct Output {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};
    VkImageLayout* layout = nullptr;
    VkImageLayout final_layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

VkDescriptorSet allocate_set(Renderer::State& s, VkDescriptorSetLayout layout);
// gpu::MaterialFlags of a standard material as drawn.
std::uint32_t material_flags(const StandardMaterial& m, bool has_normal_map);
// Slots of the per-frame uniform buffers, at the device's dynamic-offset alignment.
VkDeviceSize view_uniform_stride(const Renderer::State& s);
VkDeviceSize custom_uniform_stride(const Renderer::State& s);
// Bytes of an embedded engine shader ("shaders/engine/<file>.spv"); a missing one stops the program.
std::span<const std::byte> engine_shader(const char* path);
// Writes a custom draw's 16-byte uniform into the frame's ring; returns its dynamic offset.
std::uint32_t push_custom_uniform(Renderer::State& s, const glm::vec4& value);
// The frame's descriptor set of a custom type (set 1), made on first use.
VkDescriptorSet custom_set(Renderer::State& s, std::uint32_t type);
// Grows a per-frame host-visible buffer.
bool ensure_buffer(Renderer::State& s, vk::Buffer& buffer, VkDeviceSize size, VkBufferUsageFlags usage);

// ui_pass.cpp: draws the interface onto the output being rendered to (inside its rendering pass).
void draw_ui(Renderer::State& s, VkCommandBuffer cmd, const UiDrawList& ui, VkExtent2D extent, VkFormat format);

// forward_pass.cpp: draws `cameras` (already in order) into `scene`, then
// composes it onto `out`. Advances the per-frame uniform and instance cursors.
void draw_target(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const RenderAssets& assets,
                 std::span<const CameraItem* const> cameras, SceneTarget& scene, const Output& out,
                 std::uint32_t& uniform_slot, std::uint32_t& instance_cursor, VkDescriptorSet view_set,
                 const UiDrawList* ui = nullptr);

}  // namespace engine
