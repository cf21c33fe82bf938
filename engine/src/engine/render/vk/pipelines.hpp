#pragma once
// Graphics pipelines keyed by a plain struct, so every variant can be made
// ahead of its first draw (the loading screen's warm-up), on worker threads
// while frames go on.
#include "engine/render/vk/device.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

#include <vulkan/vulkan.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine::vk {

enum class ShaderKind : std::uint8_t {
    Standard,
    Composite,
    Ui,
    Custom,    // a custom mesh material: the standard vertex stage, the type's fragment stage
    UiCustom,  // a custom interface material: the interface vertex stage, the type's fragment stage
};
// Add: colour already weighted by alpha, added. AddAlpha: src x src.a added.
enum class BlendKind : std::uint8_t { Opaque, Alpha, Add, Premultiplied, AddAlpha };
enum class CullKind : std::uint8_t { None, Back };

struct PipelineKey {
    ShaderKind shader = ShaderKind::Standard;
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    CullKind cull = CullKind::Back;
    BlendKind blend = BlendKind::Opaque;
    std::uint8_t depth_write = 1;
    std::uint8_t samples = 1;
    std::uint16_t custom_type = 0;  // Custom and UiCustom
    VkFormat color_format = VK_FORMAT_R16G16B16A16_SFLOAT;
    VkFormat depth_format = VK_FORMAT_D32_SFLOAT;  // VK_FORMAT_UNDEFINED: no depth
    // Ui: 0 draws every shape; else the fragment stage is specialised for shape ui_shape - 1 alone.
    std::uint8_t ui_shape = 0;
    // Standard: 0 reads the material's switches per draw; else `specialised_switches` bit and the switches
    // (gpu::MaterialFlags) the fragment stage is made for alone.
    std::uint8_t material_switches = 0;
    std::uint8_t unused[2]{};

    friend bool operator==(const PipelineKey&, const PipelineKey&) = default;
};
static_assert(sizeof(PipelineKey) == 20, "PipelineKey is hashed as plain bytes; keep it packed");

// A pass drawn flat over its output (the composite, the interface): both faces, premultiplied blending, no depth.
inline PipelineKey flat_pass_key(ShaderKind shader, VkFormat color_format) {
    PipelineKey key;
    key.shader = shader;
    key.cull = CullKind::None;
    key.blend = BlendKind::Premultiplied;
    key.depth_write = 0;
    key.color_format = color_format;
    key.depth_format = VK_FORMAT_UNDEFINED;
    return key;
}

// The interface's shapes (ui.glsl): a pipeline for each, and one for any.
inline constexpr std::uint8_t ui_shape_count = 7;

struct PipelineKeyHash {
    std::size_t operator()(const PipelineKey& key) const;
};

// The key a standard material drawn with a mesh of `topology` needs.
PipelineKey standard_pipeline_key(const StandardMaterial& material, PrimitiveTopology topology,
                                  VkFormat color_format, VkFormat depth_format, std::uint8_t samples);

inline constexpr std::uint8_t specialised_switches = 0x80;
// `key` made for the material's own switches (`flags`: gpu::MaterialFlags as drawn) when it is opaque;
// blended materials (many, small: particles) keep the pipeline that reads them per draw.
PipelineKey specialised_key(PipelineKey key, std::uint32_t flags);

VkShaderModule make_module(VkDevice device, std::span<const std::byte> code);

// Every state of a graphics pipeline, starting from the renderer's usual ones: filled triangle lists, no
// culling, counter-clockwise front faces, one sample, no depth test, one colour attachment written without
// blending, viewport and scissor dynamic. Callers change what differs.
struct PipelineDesc {
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;  // none: a depth-only pipeline
    VkPipelineVertexInputStateCreateInfo vertex_input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
                                                    nullptr, 0, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, VK_FALSE};
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
                                                  nullptr, 0, VK_FALSE, VK_FALSE, VK_POLYGON_MODE_FILL,
                                                  VK_CULL_MODE_NONE, VK_FRONT_FACE_COUNTER_CLOCKWISE, VK_FALSE,
                                                  0.0f, 0.0f, 0.0f, 1.0f};
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState blend{VK_FALSE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD,
                                              VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_OP_ADD,
                                              VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                                  VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT};
    const VkSpecializationInfo* fragment_specialization = nullptr;
    VkFormat color_format = VK_FORMAT_UNDEFINED;  // undefined: no colour attachment
    VkFormat depth_format = VK_FORMAT_UNDEFINED;
    std::vector<VkDynamicState> dynamic{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
};

VkPipeline create_pipeline(const Device& device, VkPipelineCache cache, const PipelineDesc& desc,
                           VkPipelineLayout layout);

// A registered custom material type's share of the cache.
struct CustomType {
    MaterialTypeDesc desc;
    VkShaderModule fragment = VK_NULL_HANDLE;  // none until its shader is set
    VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
};

// The key a custom material type drawn with a mesh of `topology` needs.
PipelineKey custom_pipeline_key(std::uint32_t type, const MaterialTypeDesc& desc, PrimitiveTopology topology,
                                VkFormat color_format, VkFormat depth_format, std::uint8_t samples);

struct ShaderCode {
    std::span<const std::byte> standard_vert, standard_frag, composite_vert, composite_frag, ui_vert, ui_frag;
};

// Threads that make queued pipelines, by default one less than the cores, at most four: on the software
// device four make a set of pipelines in half the time one does, and frames go on beside them.
inline constexpr unsigned max_pipeline_workers = 4;

// Thread-safe: any thread may look up, make or queue pipelines. Custom types are added and given their
// shaders by one thread (the frame thread), which alone may read `custom_type` without the lock.
class PipelineCache {
public:
    // `initial_data`: what the driver gave for this device in an earlier run (it checks it again).
    // `threads`: workers for queued pipelines, `pipeline_threads_auto` as suits the machine; with none a
    // queued pipeline is made at once.
    PipelineCache(const Device& device, const ShaderCode& code, std::span<const std::byte> initial_data = {},
                  int threads = pipeline_threads_auto);
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    // Made on first request; later requests are a lookup. A custom type without its shader gives no pipeline.
    // A specialised standard key also makes its general form; after the mark, one not made before is drawn
    // by the general form (the same pixels) rather than made then: the warm-up's misses cost speed only.
    // A pipeline queued and not yet started is made here; one a worker is making is waited for.
    VkPipeline get(const PipelineKey& key);
    // Queues `key` for the worker threads (started on the first call) and returns at once; a specialised
    // key queues its general form first (and after the mark only that). Nothing for a key made, queued, or
    // of a custom type without shader. `soon`: the frame being recorded needs it, ahead of the rest.
    void prepare(const PipelineKey& key, bool soon = false);
    // Until nothing is queued or being made: the calling thread makes queued ones meanwhile.
    void wait_prepared();
    // Pipelines queued or being made.
    std::size_t unfinished() const;
    // Drops what is queued, lets the workers finish what they are making, and ends them; later requests
    // are made at once.
    void stop();

    std::uint32_t add_custom_type(const MaterialTypeDesc& desc);
    bool set_custom_shader(std::uint32_t type, std::span<const std::uint32_t> spirv);
    const CustomType* custom_type(std::uint32_t type) const {
        return type < custom_types_.size() ? &custom_types_[type] : nullptr;
    }
    std::size_t custom_type_count() const { return custom_types_.size(); }
    // Pipelines made.
    std::size_t size() const;
    // The driver's cache as it stands, to be kept for the next run.
    std::vector<std::byte> data() const;

    // Counting from a mark: the keys of the pipelines made after it, in order.
    void mark();
    std::vector<PipelineKey> made_after_mark() const;

    VkPipelineLayout standard_layout() const { return standard_layout_; }
    VkPipelineLayout composite_layout() const { return composite_layout_; }
    VkDescriptorSetLayout view_set_layout() const { return view_set_layout_; }
    VkDescriptorSetLayout material_set_layout() const { return material_set_layout_; }
    VkDescriptorSetLayout composite_set_layout() const { return composite_set_layout_; }
    VkPipelineLayout ui_layout() const { return ui_layout_; }
    VkDescriptorSetLayout ui_set_layout() const { return ui_set_layout_; }

private:
    enum class EntryState : std::uint8_t { Queued, Building, Ready };
    struct Entry {
        VkPipeline pipeline = VK_NULL_HANDLE;
        EntryState state = EntryState::Queued;
    };

    VkPipeline get_locked(const PipelineKey& key, std::unique_lock<std::mutex>& lock);
    void prepare_locked(const PipelineKey& key, bool soon);
    // Makes the pipeline of an entry set to Building, without the lock while the driver works.
    VkPipeline build(const PipelineKey& key, Entry& entry, std::unique_lock<std::mutex>& lock);
    // Takes the front queued key that nobody has started, if any.
    Entry* take_queued(PipelineKey& key);
    VkPipeline create(const PipelineKey& key, const CustomType* type) const;
    void work();

    const Device& device_;
    VkShaderModule modules_[6]{};
    // A deque: a type keeps its place while others are added.
    std::deque<CustomType> custom_types_;
    VkDescriptorSetLayout view_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout material_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout composite_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout ui_set_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout ui_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout standard_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout composite_layout_ = VK_NULL_HANDLE;
    VkPipelineCache cache_ = VK_NULL_HANDLE;  // the driver's, internally synchronised

    // Guards what follows, and the writes to `custom_types_`.
    mutable std::mutex mutex_;
    std::condition_variable made_;    // an entry became ready
    std::condition_variable queued_;  // a key was queued, or the workers are to stop
    // Only queued entries are ever erased (by stop): a reference to one being made or made stays good while
    // the map grows.
    std::unordered_map<PipelineKey, Entry, PipelineKeyHash> pipelines_;
    std::deque<PipelineKey> queue_;  // may hold keys get() has since taken
    std::size_t unfinished_ = 0;
    std::size_t made_count_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    unsigned worker_count_ = 0;
    bool marked_ = false;
    std::vector<PipelineKey> made_after_mark_;
};

// What a pipeline draws, for logs: "standard triangles back-culled opaque 4x ...".
std::string describe_pipeline(const PipelineKey& key, const CustomType* type);

}  // namespace engine::vk
