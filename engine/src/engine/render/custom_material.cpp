// Custom material types: their registration, shaders, per-frame uniforms and sets.
#include "engine/render/custom_material.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/renderer_state.hpp"

#include <cstring>

namespace engine {

// Copies one value into the frame's uniform buffer and returns its byte offset, the dynamic offset
// for the set from `custom_set`. Values lie one stride apart: with a stride of 64, the third
// starts at 128.
std::uint32_t push_custom_uniform(Renderer::State& s, const glm::vec4& value) {
    FrameContext& frame = s.frame();
    const VkDeviceSize stride = custom_uniform_stride(s);
    const VkDeviceSize offset = VkDeviceSize(frame.custom_cursor) * stride;
    // When the buffer is full nothing is written and the cursor stays. The returned 0 is still a
    // valid offset, but it refers to the frame's first value.
    if (offset + 16 > frame.custom_uniforms.size) {
        log::error("engine::render", "the frame's custom material uniforms are used up");
        return 0;
    }
    std::memcpy(frame.custom_uniforms.allocation.mapped + offset, &value, sizeof(value));
    ++frame.custom_cursor;
    return static_cast<std::uint32_t>(offset);
}

// Makes a type's descriptor set at its first use in a frame context and returns the same one
// afterwards. The result is null for an unknown type or a failed allocation; the failed slot stays
// null, so the next call tries again.
VkDescriptorSet custom_set(Renderer::State& s, std::uint32_t type) {
    const vk::CustomType* custom = s.pipelines->custom_type(type);
    if (!custom) return VK_NULL_HANDLE;
    FrameContext& frame = s.frame();
    // The resize has to come before the reference below is taken, as it may move the elements.
    if (frame.custom_sets.size() <= type) frame.custom_sets.resize(type + 1, VK_NULL_HANDLE);
    VkDescriptorSet& set = frame.custom_sets[type];
    if (set) return set;
    set = allocate_set(s, custom->set_layout);
    if (!set) return VK_NULL_HANDLE;
    s.device->name(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(set), custom->desc.name.c_str());
    if (custom->desc.has_uniform) {
        // The range covers one 16-byte value from the start of the buffer. The dynamic offset
        // given at bind time moves it, so one set serves every value of the type.
        VkDescriptorBufferInfo info{frame.custom_uniforms.buffer, 0, 16};
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = set;
        write.dstBinding = 0;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        write.pBufferInfo = &info;
        vkUpdateDescriptorSets(s.vk_device(), 1, &write, 0, nullptr);
    }
    return set;
}

// Moves each type forward as far as it can go and is meant to be called repeatedly: register, load
// the shader, hand it over, prepare the pipelines. Preparation is tested before the shader is set,
// so it happens at the earliest one call after the shader was accepted.
void sync_custom_materials(World& world, Renderer& renderer) {
    auto* registry = world.get_resource<CustomMaterialsResource>();
    if (!registry) return;
    const auto* shaders = world.get_resource<Assets<ShaderSource>>();
    for (CustomMaterialType& type : registry->types) {
        // A negative index means not registered yet; once assigned, it is kept and used for every
        // later call to the renderer.
        if (type.renderer_index < 0) type.renderer_index = std::int32_t(renderer.register_material_type(type.desc));
        if (type.shader_set && !type.pipelines_prepared) {
            // The pipelines the battle's multisampled camera and the window need, made on the renderer's
            // workers while the game is still loading, for the meshes the type is drawn with: line types draw
            // line lists, the others triangles (a pipeline nobody draws costs the software device up to 0.3 s).
            // Another pairing is made at its first draw.
            const PrimitiveTopology topology =
                type.desc.line_polygon_mode ? PrimitiveTopology::LineList : PrimitiveTopology::TriangleList;
            // An interface type gets false while the window has no format, which leaves the flag
            // unset and repeats the request on the next call.
            type.pipelines_prepared = renderer.prepare_custom_material(std::uint32_t(type.renderer_index), topology,
                                                                       4, PipelineBuild::InBackground);
        }
        // A settled type is left alone, whether its shader was accepted or refused. The
        // `set_material_shader` template clears both flags to start again.
        if (type.shader_set || type.shader_failed) continue;
        // Covers types registered before `load_shader` was installed, whose plugin could not start
        // the load.
        if (!type.shader.is_valid() && registry->load_shader) type.shader = registry->load_shader(type.shader_path);
        const ShaderSource* shader = shaders ? shaders->get(type.shader) : nullptr;
        if (!shader || shader->words.empty()) continue;  // still loading
        type.shader_set = renderer.set_material_shader(std::uint32_t(type.renderer_index), shader->words);
        // A refused shader is remembered, so it is not handed over again on every call.
        type.shader_failed = !type.shader_set;
    }
}

std::uint32_t Renderer::register_material_type(const MaterialTypeDesc& desc) {
    return state_->pipelines->add_custom_type(desc);
}

bool Renderer::set_material_shader(std::uint32_t type, std::span<const std::uint32_t> spirv) {
    return state_->pipelines->set_custom_shader(type, spirv);
}

bool Renderer::material_shader_ready(std::uint32_t type) const {
    const vk::CustomType* custom = state_->pipelines->custom_type(type);
    return custom && custom->fragment;
}

std::size_t Renderer::material_type_count() const { return state_->pipelines->custom_type_count(); }

// The result tells whether the request needs no repeating, not whether a pipeline is ready:
// background work may still be running, and an unknown type returns true because there is nothing
// to wait for.
bool Renderer::prepare_custom_material(std::uint32_t type, PrimitiveTopology topology, std::uint8_t samples,
                                       PipelineBuild build) {
    vk::PipelineCache& pipelines = *state_->pipelines;
    const vk::CustomType* custom = pipelines.custom_type(type);
    if (!custom) return true;
    const auto make = [&](const vk::PipelineKey& key) {
        if (build == PipelineBuild::InBackground) pipelines.prepare(key);
        else pipelines.get(key);
    };
    if (custom->desc.kind == MaterialKind::Interface) {
        // Interface materials draw straight into the window: made for its format once it has one.
        const VkFormat window_format = state_->swapchain.format;
        if (window_format == VK_FORMAT_UNDEFINED) return false;
        // `topology` and `samples` play no part here: interface materials use triangles, no depth
        // format and one sample.
        make(vk::custom_pipeline_key(type, custom->desc, PrimitiveTopology::TriangleList, window_format,
                                     VK_FORMAT_UNDEFINED, 1));
        return true;
    }
    // Any count above one becomes 4, so 2 asks for the same pipeline as 4, while 0 and 1 both give
    // 1.
    make(vk::custom_pipeline_key(type, custom->desc, topology, hdr_format, depth_format, samples > 1 ? 4 : 1));
    return true;
}

}  // namespace engine
