// The standard forward pass: every camera of a render target draws the
// visible meshes (opaque batched by material and mesh, blended back to front)
// into the target's HDR colour and depth, which is then composed onto the
// target's output.
#include "log/log.hpp"
#include "render/gpu_types.hpp"
#include "render/renderer_state.hpp"
#include "render/vk_util.hpp"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cstring>
#include <map>

namespace engine {
namespace {

constexpr const char* target = "engine::render";

// Rounds up to a multiple of the alignment with integer division: 300 at alignment 256 gives 555 /
// 256 = 2, so 512. Alignments of 0 and 1 return the value unchanged, which also keeps 0 out of the
// division.
VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// Packs a material into the block that is pushed for each batch. The caller passes has_normal_map
// because it depends on whether the texture can be sampled this frame, not only on the material.
// Base colour is converted to linear here, while emissive is copied as it stands.
gpu::MaterialConstants material_constants(const StandardMaterial& m, bool has_normal_map) {
    gpu::MaterialConstants c{};
    c.base_color = to_linear(m.base_color);
    c.emissive = m.emissive;
    c.params = {m.perceptual_roughness, m.metallic, m.reflectance, 0.0f};
    std::uint32_t flags = 0;
    if (m.unlit) flags |= gpu::material_unlit;
    if (m.fog_enabled) flags |= gpu::material_fog;
    if (has_normal_map) flags |= gpu::material_normal_map;
    if (m.double_sided) flags |= gpu::material_double_sided;
    if (m.alpha_mode == AlphaMode::Blend) flags |= gpu::material_blend;
    if (m.alpha_mode == AlphaMode::Add) flags |= gpu::material_add;
    c.flags = {flags, 0, 0, 0};
    return c;
}

// Builds what the shaders need for one camera. The extent sets the projection's aspect ratio, and
// the inverse of the camera's world matrix is the view matrix. Ambient, directional and point
// light colours are multiplied by default_exposure here, and the same exposure travels in
// camera_position.w. A camera's own ambient light replaces the frame's.
gpu::ViewUniforms view_uniforms(const CameraItem& camera, const RenderFrame& f, VkExtent2D extent) {
    gpu::ViewUniforms u{};
    const glm::mat4 projection = projection_matrix(camera.camera.projection, glm::vec2(extent.width, extent.height));
    u.view_proj = projection * glm::inverse(camera.world);
    u.camera_position = glm::vec4(glm::vec3(camera.world[3]), default_exposure);
    const AmbientLight& ambient = camera.ambient ? *camera.ambient : f.ambient;
    u.ambient = glm::vec4(glm::vec3(to_linear(ambient.color)) * ambient.brightness * default_exposure, 0.0f);
    if (camera.fog) {
        const glm::vec4 light = to_linear(camera.fog->directional_light_color);
        u.fog_color = to_linear(camera.fog->color);
        // The fourth component carries the exponent, so the light colour's alpha is multiplied
        // into its rgb first.
        u.fog_light_color = glm::vec4(glm::vec3(light) * light.a, camera.fog->directional_light_exponent);
        u.fog_params = {camera.fog->start, camera.fog->end, 1.0f, f.time};
    } else {
        // The third value is the fog switch: 1 above, 0 here. Time is written in both cases, so it
        // does not depend on fog.
        u.fog_params = {0.0f, 0.0f, 0.0f, f.time};
    }
    std::uint32_t dirs = 0;
    for (const auto& item : f.directional_lights) {
        // Lights beyond the array's size are dropped in frame order, and the same holds for point
        // lights below.
        if (dirs == gpu::max_directional_lights) break;
        // Normalising a zero vector would give NaN, so a light without a direction points straight
        // down.
        const glm::vec3 direction = glm::length(item.direction) > 0 ? glm::normalize(item.direction) : glm::vec3(0, -1, 0);
        u.directional_lights[dirs++] = {
            glm::vec4(direction, 0.0f),
            glm::vec4(glm::vec3(to_linear(item.light.color)) * item.light.illuminance * default_exposure, 0.0f)};
    }
    std::uint32_t points = 0;
    for (const auto& item : f.point_lights) {
        if (points == gpu::max_point_lights) break;
        // Spreads the intensity evenly over the 4 pi steradians of a sphere: an intensity of
        // 1256.6 becomes about 100 candela.
        const float candela = item.light.intensity / (4.0f * 3.14159265f);
        u.point_lights[points++] = {glm::vec4(item.position, item.light.range),
                                    glm::vec4(glm::vec3(to_linear(item.light.color)) * candela * default_exposure, 0.0f)};
    }
    // Tells the shaders how many entries of each light array were filled; the rest stay zero from
    // the initialisation of u.
    u.counts = {dirs, points, 0, 0};
    return u;
}

// One instanced draw: a run of items sharing mesh and material.
struct Batch {
    const GpuMesh* mesh;
    const StandardMaterial* material;
    Handle<StandardMaterial> material_handle;
    vk::PipelineKey key;
    // Index into the frame's instance buffer, which all cameras share, and not into this camera's
    // own draws.
    std::uint32_t first_instance;
    std::uint32_t instance_count;
};

struct SortedDraw {
    const DrawItem* item;
    const GpuMesh* mesh;
    const StandardMaterial* material;
    bool blended;
    float depth;  // along the view direction, for blended ones
};

}  // namespace

// Takes one set from the current frame's pool. On failure it logs and returns a null handle, so
// callers must check before writing to or binding the set.
VkDescriptorSet allocate_set(Renderer::State& s, VkDescriptorSetLayout layout) {
    VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    info.descriptorPool = s.frame().descriptors;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(s.vk_device(), &info, &set) != VK_SUCCESS) {
        log::error(target, "the frame's descriptor pool is exhausted");
        return VK_NULL_HANDLE;
    }
    return set;
}

// Records one target from start to end: scene colour and depth are made writable, each camera gets
// its own rendering pass in span order, then the colour is sampled onto the output and the UI
// drawn on top. uniform_slot and instance_cursor are references that only move forward, so calls
// sharing them within a frame write to separate parts of the mapped buffers. Those buffers must
// hold one uniform slot per camera and one instance per drawn item per camera.
void draw_target(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const RenderAssets& assets,
                 std::span<const CameraItem* const> cameras, SceneTarget& scene, const Output& out,
                 std::uint32_t& uniform_slot, std::uint32_t& instance_cursor, VkDescriptorSet view_set,
                 const UiDrawList* ui) {
    VkDevice d = s.vk_device();
    const VkExtent2D extent = out.extent;
    // Dynamic uniform offsets must be multiples of the device's minimum alignment, so slots are
    // spaced by the padded size and not by sizeof.
    const VkDeviceSize uniform_stride =
        align_up(sizeof(gpu::ViewUniforms), s.device->properties.limits.minUniformBufferOffsetAlignment);
    auto* instances = reinterpret_cast<gpu::InstanceData*>(s.frame().instances.allocation.mapped);

    vk::image_barrier(cmd, {scene.color.image, VK_IMAGE_ASPECT_COLOR_BIT, scene.color_layout,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                            VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT});
    // Read before the layout is overwritten on the next line. An undefined layout means the image
    // has no content that could be loaded.
    const bool had_content = scene.color_layout != VK_IMAGE_LAYOUT_UNDEFINED;
    scene.color_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    // Starting from the undefined layout discards the old depth, which is fine because each pass
    // clears it. The barrier still waits for earlier depth writes.
    vk::image_barrier(cmd, {scene.depth.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                            VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT,
                            VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT});

    // With no camera, or a first camera that keeps what is there, the target
    // still needs defined content: the app's clear colour.
    bool cleared_once = had_content;
    // Declared outside the lambda so that their capacity is reused from camera to camera.
    std::vector<SortedDraw> sorted;
    std::vector<Batch> batches;
    // Descriptor sets by base colour view and normal map view. Materials that use the same two
    // textures share one set, across all cameras of this call.
    std::map<std::pair<std::uint64_t, std::uint64_t>, VkDescriptorSet> material_sets;
    std::uint32_t passes = 0;
    auto render_pass = [&](const CameraItem* camera) {
        // The first pass is already covered by the image barriers above.
        if (passes++ > 0) {
            // The previous pass wrote the same attachments.
            VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
            barrier.srcStageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT |
                                   VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT |
                                   VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
            barrier.srcAccessMask = VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
            barrier.dstStageMask = barrier.srcStageMask;
            // Read access is included because a pass that keeps the colour loads it, and because
            // blending and depth testing read the attachments.
            barrier.dstAccessMask = barrier.srcAccessMask | VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT |
                                    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
            VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
            dependency.memoryBarrierCount = 1;
            dependency.pMemoryBarriers = &barrier;
            vkCmdPipelineBarrier2(cmd, &dependency);
        }
        VkClearValue clear{};
        // A Custom or Default clear colour always clears. Otherwise the pass clears only if the
        // target has no content yet: with a Default camera followed by a None camera, the second
        // draws over the first one's picture.
        bool do_clear = !cleared_once;
        glm::vec4 clear_color = to_linear(f.clear_color);
        if (camera && camera->camera.clear_color.kind == ClearColorConfig::Kind::Custom) {
            clear_color = to_linear(camera->camera.clear_color.color);
            do_clear = true;
        } else if (camera && camera->camera.clear_color.kind == ClearColorConfig::Kind::Default) {
            do_clear = true;
        }
        clear.color = {{clear_color.r, clear_color.g, clear_color.b, clear_color.a}};
        cleared_once = true;
        VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        color.imageView = scene.color.view;
        color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        color.loadOp = do_clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        color.clearValue = clear;
        VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        depth.imageView = scene.depth.view;
        depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
        depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;  // reversed depth: far is 0
        // No later pass loads this depth, so it need not be stored. Cameras therefore do not hide
        // each other by depth; a later one simply draws over the earlier ones.
        depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        depth.clearValue.depthStencil = {0.0f, 0};
        VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
        rendering.renderArea = {{0, 0}, extent};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &color;
        rendering.pDepthAttachment = &depth;
        vkCmdBeginRendering(cmd, &rendering);
        // Without a camera the pass exists only for its clear, which happens through the load
        // operation even when nothing is drawn.
        if (!camera) {
            vkCmdEndRendering(cmd);
            return;
        }
        ++s.stats.cameras;
        // Flipped viewport: clip-space y up, as the projection matrices assume.
        VkViewport viewport{0.0f, float(extent.height), float(extent.width), -float(extent.height), 0.0f, 1.0f};
        VkRect2D scissor{{0, 0}, extent};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        vkCmdSetScissor(cmd, 0, 1, &scissor);

        const gpu::ViewUniforms uniforms = view_uniforms(*camera, f, extent);
        // Slot times stride: with a stride of 512, slot 2 starts at byte 1024. The slot is never
        // reused within the frame's count, since the GPU reads the buffer only after all cameras
        // are recorded.
        const VkDeviceSize uniform_offset = uniform_slot++ * uniform_stride;
        std::memcpy(s.frame().uniforms.allocation.mapped + uniform_offset, &uniforms, sizeof(uniforms));
        const auto dynamic_offset = static_cast<std::uint32_t>(uniform_offset);
        // The same view set serves every camera; the dynamic offset picks the camera's slot. It
        // stays bound as set 0 while the batches below change set 1.
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->standard_layout(), 0, 1, &view_set, 1,
                                &dynamic_offset);

        const glm::vec3 eye = glm::vec3(camera->world[3]);
        // The camera looks along its negative z axis, so the third column of its world matrix is
        // negated.
        const glm::vec3 forward = -glm::normalize(glm::vec3(camera->world[2]));
        sorted.clear();
        for (const DrawItem& draw : f.draws) {
            const GpuMesh* mesh = s.gpu_mesh(draw.mesh);
            const StandardMaterial* material = assets.materials.get(draw.material);
            // Items whose mesh or material is not available, or whose mesh is empty, are left out
            // before they take an instance slot.
            if (!mesh || !material || mesh->count == 0 || !mesh->vertices.buffer) continue;
            // Everything that is not Opaque, additive materials included, goes into the sorted
            // half.
            const bool blended = material->alpha_mode != AlphaMode::Opaque;
            // Distance of the item's origin along the view direction, not the straight distance to
            // the eye. It serves only as a sort key.
            const float depth_along = glm::dot(glm::vec3(draw.world[3]) - eye, forward);
            sorted.push_back({&draw, mesh, material, blended, depth_along});
        }
        // Opaque grouped by material then mesh; blended after, back to front.
        std::stable_sort(sorted.begin(), sorted.end(), [](const SortedDraw& a, const SortedDraw& b) {
            if (a.blended != b.blended) return !a.blended;
            // Greater depth is farther away, so depths 5, 12 and 8 are drawn as 12, 8, 5. Equal
            // depths keep their frame order because the sort is stable.
            if (a.blended) return a.depth > b.depth;
            if (a.item->material != b.item->material) return a.item->material < b.item->material;
            return a.item->mesh < b.item->mesh;
        });
        batches.clear();
        for (const SortedDraw& draw : sorted) {
            // Slots are handed out in sorted order, which makes the instances of a batch
            // contiguous in the buffer.
            const std::uint32_t index = instance_cursor++;
            instances[index].model = draw.item->world;
            // The inverse transpose keeps normals perpendicular to the surface under uneven
            // scaling: a scale of (2, 1, 1) becomes (0.5, 1, 1). Only the upper 3x3 part is used,
            // so translation has no effect.
            instances[index].normal = glm::mat4(glm::inverseTranspose(glm::mat3(draw.item->world)));
            // The whole joint range must lie inside the frame's matrices: first joint 60 with 8
            // joints needs at least 68. Otherwise the instance gets a zero joint count instead of
            // indices past the end.
            const bool skinned = draw.item->joint_count > 0 &&
                                 std::size_t(draw.item->first_joint) + draw.item->joint_count <= f.joint_matrices.size();
            instances[index].skin = skinned ? glm::uvec4(draw.item->first_joint, draw.item->joint_count, 0, 0) : glm::uvec4(0);
            // Only neighbours in sorted order are merged, so blended items keep their back to
            // front order. Items A, A, B at indices 10 to 12 give one batch starting at 10 with
            // two instances and one starting at 12 with a single instance.
            if (!batches.empty() && batches.back().mesh == draw.mesh && batches.back().material == draw.material &&
                batches.back().first_instance + batches.back().instance_count == index) {
                ++batches.back().instance_count;
                continue;
            }
            batches.push_back({draw.mesh, draw.material, draw.item->material,
                               vk::standard_pipeline_key(*draw.material, draw.mesh->topology, hdr_format, depth_format, 1),
                               index, 1});
        }
        // Null handles match no valid pipeline or set, so the first batch binds both. After that,
        // state is bound only when it changes.
        VkPipeline bound = VK_NULL_HANDLE;
        VkDescriptorSet bound_set = VK_NULL_HANDLE;
        for (const Batch& batch : batches) {
            const VkPipeline pipeline = s.pipelines->get(batch.key);
            if (pipeline != bound) {
                vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
                bound = pipeline;
            }
            const GpuImage* base = s.gpu_image(batch.material->base_color_texture);
            const GpuImage* normal = s.gpu_image(batch.material->normal_map_texture);
            // A texture that is missing or not yet in the layout for sampling is replaced by the
            // white one for now; the check is repeated for each batch, so the real texture is used
            // once it is ready.
            if (!base || base->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) base = &s.white_texture;
            if (normal && normal->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) normal = nullptr;
            // The descriptor set needs a valid image at binding 1 even without a normal map. The
            // null in normal is kept apart from this, because it turns the material's normal map
            // flag off below.
            const GpuImage* normal_or_flat = normal ? normal : &s.flat_normal_texture;
            const auto key = std::make_pair(reinterpret_cast<std::uint64_t>(base->texture.view),
                                            reinterpret_cast<std::uint64_t>(normal_or_flat->texture.view));
            // Looking up a new key inserts a null handle, which marks a set still to be allocated.
            // If allocation fails, the batch is skipped and the entry stays null, so a later batch
            // with the same textures tries again.
            VkDescriptorSet& set = material_sets[key];
            if (!set) {
                set = allocate_set(s, s.pipelines->material_set_layout());
                if (!set) continue;
                vk::write_sampled_image(d, set, 0, base->texture.view, base->sampler);
                vk::write_sampled_image(d, set, 1, normal_or_flat->texture.view, normal_or_flat->sampler);
            }
            if (set != bound_set) {
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->standard_layout(), 1, 1, &set,
                                        0, nullptr);
                bound_set = set;
            }
            // Pushed for every batch, because batches can share a descriptor set and still differ
            // in colour or flags.
            const gpu::MaterialConstants constants = material_constants(*batch.material, normal != nullptr);
            vkCmdPushConstants(cmd, s.pipelines->standard_layout(), VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                               0, sizeof(constants), &constants);
            // Set for each batch, zero included, so that one material's bias does not carry over
            // to the next.
            vkCmdSetDepthBias(cmd, batch.material->depth_bias, 0.0f, 0.0f);
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(cmd, 0, 1, &batch.mesh->vertices.buffer, &offset);
            if (batch.mesh->indexed) {
                vkCmdBindIndexBuffer(cmd, batch.mesh->indices.buffer, 0, VK_INDEX_TYPE_UINT32);
                // The first instance is the batch's offset in the shared instance buffer, so the
                // instance index matches the slots filled above.
                vkCmdDrawIndexed(cmd, batch.mesh->count, batch.instance_count, 0, 0, batch.first_instance);
            } else {
                vkCmdDraw(cmd, batch.mesh->count, batch.instance_count, 0, batch.first_instance);
            }
            ++s.stats.draw_calls;
            s.stats.instances += batch.instance_count;
        }
        vkCmdEndRendering(cmd);
    };
    if (cameras.empty()) {
        cleared_once = false;  // nothing draws here this frame: show the clear colour
        render_pass(nullptr);
    } else if (!had_content && cameras.front()->camera.clear_color.kind == ClearColorConfig::Kind::None) {
        // This pass sets cleared_once, so the camera that follows loads the colour cleared here.
        render_pass(nullptr);
    }
    for (const CameraItem* camera : cameras) render_pass(camera);

    // Compose onto the output.
    vk::image_barrier(cmd, {scene.color.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT});
    // Remembered for the next call, whose first barrier starts from this layout and whose
    // had_content is then true.
    scene.color_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    // The output's current layout comes from the caller through a pointer and is updated at the
    // end. Its earlier use is not known here, so the barrier waits for all commands.
    vk::image_barrier(cmd, {out.image, VK_IMAGE_ASPECT_COLOR_BIT, *out.layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT});
    VkDescriptorSet composite_set = allocate_set(s, s.pipelines->composite_set_layout());
    if (composite_set) vk::write_sampled_image(d, composite_set, 0, scene.color.view, s.scene_sampler);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = out.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, extent};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    vkCmdBeginRendering(cmd, &rendering);
    if (composite_set) {
        vk::PipelineKey key;
        key.shader = vk::ShaderKind::Composite;
        key.cull = vk::CullKind::None;
        // The output pass has no depth attachment, so the key must name no depth format and no
        // depth writes.
        key.depth_write = 0;
        key.color_format = out.format;
        key.depth_format = VK_FORMAT_UNDEFINED;
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->get(key));
        // Not flipped, unlike the cameras' viewport: the scene image is already upright, and a
        // second flip would turn it over.
        VkViewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
        VkRect2D scissor{{0, 0}, extent};
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipelines->composite_layout(), 0, 1,
                                &composite_set, 0, nullptr);
        vkCmdDraw(cmd, 3, 1, 0, 0);
    }
    // Drawn in the same pass after the composite, so the UI lies over the scene and goes straight
    // into the output's format without passing through the HDR colour.
    if (ui) draw_ui(s, cmd, *ui, extent, out.format);
    vkCmdEndRendering(cmd);
    // An output that is sampled next only has to be ready for fragment shaders. Any other final
    // layout makes all later commands wait, since its next use is not known here.
    const bool to_shader = out.final_layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    vk::image_barrier(cmd, {out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            out.final_layout, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            to_shader ? VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT : VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                            to_shader ? VK_ACCESS_2_SHADER_SAMPLED_READ_BIT : VK_ACCESS_2_MEMORY_READ_BIT});
    *out.layout = out.final_layout;
}

}  // namespace engine
