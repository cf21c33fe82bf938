#pragma once
// Graphics pipelines keyed by a plain struct, so every variant can be made
// ahead of its first draw (the loading screen's warm-up).
#include "engine/render/vk/device.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <string>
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

class PipelineCache {
public:
    // `initial_data`: what the driver gave for this device in an earlier run (it checks it again).
    PipelineCache(const Device& device, const ShaderCode& code, std::span<const std::byte> initial_data = {});
    ~PipelineCache();
    PipelineCache(const PipelineCache&) = delete;
    PipelineCache& operator=(const PipelineCache&) = delete;

    // Made on first request; later requests are a lookup. A custom type without its shader gives no pipeline.
    // A specialised standard key also makes its general form; after the mark, one not made before is drawn
    // by the general form (the same pixels) rather than made then: the warm-up's misses cost speed only.
    VkPipeline get(const PipelineKey& key);

    std::uint32_t add_custom_type(const MaterialTypeDesc& desc);
    bool set_custom_shader(std::uint32_t type, std::span<const std::uint32_t> spirv);
    const CustomType* custom_type(std::uint32_t type) const {
        return type < custom_types_.size() ? &custom_types_[type] : nullptr;
    }
    std::size_t custom_type_count() const { return custom_types_.size(); }
    std::size_t size() const { return pipelines_.size(); }
    // The driver's cache as it stands, to be kept for the next run.
    std::vector<std::byte> data() const;

    // Counting from a mark: the keys of the pipelines made after it, in order.
    void mark() {
        marked_ = true;
        made_after_mark_.clear();
    }
    const std::vector<PipelineKey>& made_after_mark() const { return made_after_mark_; }

    VkPipelineLayout standard_layout() const { return standard_layout_; }
    VkPipelineLayout composite_layout() const { return composite_layout_; }
    VkDescriptorSetLayout view_set_layout() const { return view_set_layout_; }
    VkDescriptorSetLayout material_set_layout() const { return material_set_layout_; }
    VkDescriptorSetLayout composite_set_layout() const { return composite_set_layout_; }
    VkPipelineLayout ui_layout() const { return ui_layout_; }
    VkDescriptorSetLayout ui_set_layout() const { return ui_set_layout_; }

private:
    VkPipeline create(const PipelineKey& key);

    const Device& device_;
    VkShaderModule modules_[6]{};
    std::vector<CustomType> custom_types_;
    VkDescriptorSetLayout view_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout material_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout composite_set_layout_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout ui_set_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout ui_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout standard_layout_ = VK_NULL_HANDLE;
    VkPipelineLayout composite_layout_ = VK_NULL_HANDLE;
    VkPipelineCache cache_ = VK_NULL_HANDLE;
    std::unordered_map<PipelineKey, VkPipeline, PipelineKeyHash> pipelines_;
    bool marked_ = false;
    std::vector<PipelineKey> made_after_mark_;
};

// What a pipeline draws, for logs: "standard triangles back-culled opaque 4x ...".
std::string describe_pipeline(const PipelineKey& key, const CustomType* type);

}  // namespace engine::vk
