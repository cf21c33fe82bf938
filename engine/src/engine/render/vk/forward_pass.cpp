// The forward pass: each camera of a render target draws the visible meshes (opaque batched by material
// and mesh, blended back to front with their sort bias) into the target's HDR colour, multisampled and
// resolved when the camera asks for it, after its shadow maps; then bloom, and the composite tonemaps the
// camera's colour over the target's output. A 2D camera only clears the output. The interface goes over
// the default interface camera, else over the last camera.
#include "engine/log/log.hpp"
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace engine {
namespace {

constexpr const char* target = "engine::render";

gpu::MaterialConstants material_constants(const StandardMaterial& m, bool has_normal_map) {
    gpu::MaterialConstants c{};
    c.base_color = to_linear(m.base_color);
    c.emissive = m.emissive;
    c.params = {m.perceptual_roughness, m.metallic, m.reflectance, 0.0f};
    c.flags = {material_flags(m, has_normal_map), 0, 0, 0};
    return c;
}

// The normal map counts once its image is on the GPU and ready.
bool draws_normal_map(const Renderer::State& s, const StandardMaterial& m) {
    const GpuImage* normal = s.gpu_image(m.normal_map_texture);
    return normal && normal->layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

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
        u.fog_light_color = glm::vec4(glm::vec3(light) * light.a, camera.fog->directional_light_exponent);
        u.fog_params = {camera.fog->start, camera.fog->end, 1.0f, f.time};
    } else {
        u.fog_params = {0.0f, 0.0f, 0.0f, f.time};
    }
    std::uint32_t dirs = 0;
    for (const auto& item : f.directional_lights) {
        if (dirs == gpu::max_directional_lights) break;
        const glm::vec3 direction = glm::length(item.direction) > 0 ? glm::normalize(item.direction) : glm::vec3(0, -1, 0);
        u.directional_lights[dirs++] = {
            glm::vec4(direction, 0.0f),
            glm::vec4(glm::vec3(to_linear(item.light.color)) * item.light.illuminance * default_exposure, 0.0f)};
    }
    std::uint32_t points = 0;
    for (const auto& item : f.point_lights) {
        if (points == gpu::max_point_lights) break;
        const float candela = item.light.intensity / (4.0f * 3.14159265f);
        u.point_lights[points++] = {glm::vec4(item.position, item.light.range),
                                    glm::vec4(glm::vec3(to_linear(item.light.color)) * candela * default_exposure, 0.0f)};
    }
    u.counts = {dirs, points, 0, 0};
    return u;
}

// What a draw is drawn with: a standard material or a custom type and its uniform.
struct Material {
    const StandardMaterial* standard = nullptr;
    std::int32_t custom_type = -1;
    glm::vec4 uniform{0.0f};
    friend bool operator==(const Material& a, const Material& b) {
        return a.standard == b.standard && a.custom_type == b.custom_type && a.uniform == b.uniform;
    }
};

// One instanced draw: a run of items sharing mesh and material.
struct Batch {
    const GpuMesh* mesh;
    Material material;
    vk::PipelineKey key;
    std::uint32_t first_instance;
    std::uint32_t instance_count;
};

struct SortedDraw {
    const DrawItem* item;
    const GpuMesh* mesh;
    Material material;
    bool blended;
    float key;  // distance along the view minus the sort bias: opaque nearest first, blended farthest first
};

float largest_stretch(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// World bounding sphere of a draw. A skinned vertex is its bind-pose position through each of its joints,
// weighted: with weights summing to at most 1 it lies between the mesh's origin and the bind-pose bounds
// carried by those joints, so a sphere around all of them holds it, whatever the pose.
glm::vec4 caster_sphere(const GpuMesh& mesh, const glm::mat4& world, std::span<const glm::mat4> joints) {
    const glm::vec3 centre = 0.5f * (mesh.bounds_min + mesh.bounds_max);
    const float radius = glm::length(0.5f * (mesh.bounds_max - mesh.bounds_min));
    if (joints.empty()) return glm::vec4(glm::vec3(world * glm::vec4(centre, 1.0f)), radius * largest_stretch(world));
    glm::vec3 low(world[3]), high(world[3]);
    for (const glm::mat4& joint : joints) {
        const glm::mat4 m = world * joint;
        const glm::vec3 c(m * glm::vec4(centre, 1.0f));
        const float r = radius * largest_stretch(m);
        low = glm::min(low, c - r);
        high = glm::max(high, c + r);
    }
    const glm::vec4 sphere(0.5f * (low + high), glm::length(0.5f * (high - low)));
    // A pose gone wrong (infinite or NaN joints) is drawn into every cascade rather than culled.
    return std::isfinite(sphere.x + sphere.y + sphere.z + sphere.w) ? sphere : glm::vec4(0.0f, 0.0f, 0.0f, -1.0f);
}

// Depth-sorted draws of one camera, their instances written, batched and with the shadow casters picked.
struct CameraDraws {
    std::vector<SortedDraw> sorted;
    std::vector<Batch> batches;
    std::vector<ShadowCaster> casters;
    std::vector<glm::vec4> receivers;  // world bounding spheres of the draws that look shadows up
};

void collect_draws(Renderer::State& s, const RenderFrame& f, const RenderAssets& assets, const CameraItem& camera,
                   std::uint8_t samples, std::uint32_t& instance_cursor, CameraDraws& out) {
    auto* instances = reinterpret_cast<gpu::InstanceData*>(s.frame().instances.allocation.mapped);
    const glm::vec3 eye = glm::vec3(camera.world[3]);
    const glm::vec3 forward = -glm::normalize(glm::vec3(camera.world[2]));
    out.sorted.clear();
    out.batches.clear();
    out.casters.clear();
    out.receivers.clear();
    for (const DrawItem& draw : f.draws) {
        if ((draw.layers & camera.layers) == 0) continue;
        const GpuMesh* mesh = s.gpu_mesh(draw.mesh);
        if (!mesh || mesh->count == 0 || !mesh->vertices.buffer) continue;
        Material material;
        bool blended = false;
        float bias = 0.0f;
        if (draw.custom_type >= 0) {
            const vk::CustomType* type = s.pipelines->custom_type(std::uint32_t(draw.custom_type));
            if (!type || type->desc.kind != MaterialKind::Mesh || !type->fragment) continue;
            material.custom_type = draw.custom_type;
            material.uniform = draw.custom_uniform;
            blended = type->desc.blend != MaterialBlend::Opaque;
            bias = type->desc.sort_bias;
        } else {
            material.standard = assets.materials.get(draw.material);
            if (!material.standard) continue;
            blended = material.standard->alpha_mode != AlphaMode::Opaque;
            // Blended with no alpha at all, it leaves every pixel as it was (colour x 0 added to what is
            // there): the board's idle tiles are such, a lit quad each.
            if (blended && to_linear(material.standard->base_color).a == 0.0f) continue;
        }
        const float depth_along = glm::dot(glm::vec3(draw.world[3]) - eye, forward);
        out.sorted.push_back({&draw, mesh, material, blended, depth_along - bias});
    }
    // Opaque front to back, so what lies behind fails the depth test before it is shaded (the software
    // device shades every fragment that passes; the board's blocks hide most of each other's sides), at one
    // distance grouped by material then mesh; blended after, back to front; ties in extraction order.
    std::stable_sort(out.sorted.begin(), out.sorted.end(), [](const SortedDraw& a, const SortedDraw& b) {
        if (a.blended != b.blended) return !a.blended;
        if (a.blended) return a.key > b.key;
        if (a.material.custom_type != b.material.custom_type) return a.material.custom_type < b.material.custom_type;
        if (a.key != b.key) return a.key < b.key;
        if (a.material.standard != b.material.standard) return a.material.standard < b.material.standard;
        return a.item->mesh < b.item->mesh;
    });
    for (const SortedDraw& draw : out.sorted) {
        const std::uint32_t index = instance_cursor++;
        instances[index].model = draw.item->world;
        instances[index].normal = glm::mat4(glm::inverseTranspose(glm::mat3(draw.item->world)));
        const bool skinned = draw.item->joint_count > 0 &&
                             std::size_t(draw.item->first_joint) + draw.item->joint_count <= f.joint_matrices.size();
        const std::uint32_t flags = draw.item->receives_shadows ? 0u : std::uint32_t(gpu::instance_no_shadow_receiver);
        instances[index].skin = skinned ? glm::uvec4(draw.item->first_joint, draw.item->joint_count, flags, 0)
                                        : glm::uvec4(0, 0, flags, 0);
        const std::span<const glm::mat4> joints =
            skinned ? std::span(f.joint_matrices).subspan(draw.item->first_joint, draw.item->joint_count)
                    : std::span<const glm::mat4>{};
        // Blended meshes are seen through, and lines are too thin to shade anything.
        const bool casts =
            !draw.blended && draw.item->casts_shadows && draw.mesh->topology == PrimitiveTopology::TriangleList;
        if (casts || draw.item->receives_shadows) {
            const glm::vec4 sphere = caster_sphere(*draw.mesh, draw.item->world, joints);
            if (casts)
                out.casters.push_back(
                    {draw.mesh, index, sphere, caster_signature(*draw.mesh, draw.item->world, joints), skinned});
            if (draw.item->receives_shadows) out.receivers.push_back(sphere);
        }
        if (!out.batches.empty() && out.batches.back().mesh == draw.mesh && out.batches.back().material == draw.material &&
            out.batches.back().first_instance + out.batches.back().instance_count == index) {
            ++out.batches.back().instance_count;
            continue;
        }
        vk::PipelineKey key =
            draw.material.standard
                ? vk::standard_pipeline_key(*draw.material.standard, draw.mesh->topology, hdr_format, depth_format, samples)
                : vk::custom_pipeline_key(std::uint32_t(draw.material.custom_type),
                                          s.pipelines->custom_type(std::uint32_t(draw.material.custom_type))->desc,
                                          draw.mesh->topology, hdr_format, depth_format, samples);
        if (draw.material.standard && s.settings.specialise_materials)
            key = vk::specialised_key(key, material_flags(*draw.material.standard,
                                                          draws_normal_map(s, *draw.material.standard)));
        out.batches.push_back({draw.mesh, draw.material, key, index, 1});
    }
    // The shadow maps want the casters by mesh, as runs of one instanced draw: each gets a copy of its
    // instance in that order, after the camera's own.
    std::stable_sort(out.casters.begin(), out.casters.end(),
                     [](const ShadowCaster& a, const ShadowCaster& b) { return a.mesh < b.mesh; });
    for (ShadowCaster& caster : out.casters) {
        const std::uint32_t copy = instance_cursor++;
        instances[copy] = instances[caster.instance];
        caster.instance = copy;
    }
}

// Records the batches of one camera inside its rendering pass.
void record_batches(Renderer::State& s, VkCommandBuffer cmd, const CameraDraws& draws, VkDescriptorSet view_set,
                    std::uint32_t view_offset,
                    std::map<std::pair<std::uint64_t, std::uint64_t>, VkDescriptorSet>& material_sets) {
    VkDevice d = s.vk_device();
    VkPipeline bound = VK_NULL_HANDLE;
    VkPipelineLayout bound_layout = VK_NULL_HANDLE;
    VkDescriptorSet bound_set = VK_NULL_HANDLE;
    std::uint32_t bound_offset = ~0u;
    for (const Batch& batch : draws.batches) {
        const VkPipeline pipeline = s.pipelines->get(batch.key);
        if (!pipeline) continue;
        const vk::CustomType* type =
            batch.material.custom_type >= 0 ? s.pipelines->custom_type(std::uint32_t(batch.material.custom_type)) : nullptr;
        const VkPipelineLayout layout = type ? type->layout : s.pipelines->standard_layout();
        if (pipeline != bound) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            bound = pipeline;
        }
        if (layout != bound_layout) {
            // Set 0 is laid out alike in every mesh pipeline layout, but bind it again to be plain about it.
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &view_set, 1, &view_offset);
            bound_layout = layout;
            bound_set = VK_NULL_HANDLE;
            bound_offset = ~0u;
        }
        gpu::MaterialConstants constants{};
        if (type) {
            const VkDescriptorSet set = custom_set(s, std::uint32_t(batch.material.custom_type));
            if (!set) continue;
            const std::uint32_t offset = type->desc.has_uniform ? push_custom_uniform(s, batch.material.uniform) : 0u;
            if (set != bound_set || offset != bound_offset) {
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &set,
                                        type->desc.has_uniform ? 1u : 0u, &offset);
                bound_set = set;
                bound_offset = offset;
            }
            vkCmdSetDepthBias(cmd, 0.0f, 0.0f, 0.0f);
        } else {
            const StandardMaterial& material = *batch.material.standard;
            const GpuImage* base = s.gpu_image(material.base_color_texture);
            const GpuImage* normal = s.gpu_image(material.normal_map_texture);
            if (!base || base->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) base = &s.base_stand_in;
            if (normal && normal->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) normal = nullptr;
            const GpuImage* normal_or_flat = normal ? normal : &s.flat_normal_texture;
            const auto key = std::make_pair(reinterpret_cast<std::uint64_t>(base->texture.view),
                                            reinterpret_cast<std::uint64_t>(normal_or_flat->texture.view));
            VkDescriptorSet& set = material_sets[key];
            if (!set) {
                set = allocate_set(s, s.pipelines->material_set_layout());
                if (!set) continue;
                vk::write_sampled_image(d, set, 0, base->texture.view, base->sampler);
                vk::write_sampled_image(d, set, 1, normal_or_flat->texture.view, normal_or_flat->sampler);
            }
            if (set != bound_set) {
                vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &set, 0, nullptr);
                bound_set = set;
                bound_offset = ~0u;
            }
            constants = material_constants(material, normal != nullptr);
            vkCmdSetDepthBias(cmd, material.depth_bias, 0.0f, 0.0f);
        }
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(constants),
                           &constants);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &batch.mesh->vertices.buffer, &offset);
        if (batch.mesh->indexed) {
            vkCmdBindIndexBuffer(cmd, batch.mesh->indices.buffer, 0, VK_INDEX_TYPE_UINT32);
            vkCmdDrawIndexed(cmd, batch.mesh->count, batch.instance_count, 0, 0, batch.first_instance);
        } else {
            vkCmdDraw(cmd, batch.mesh->count, batch.instance_count, 0, batch.first_instance);
        }
        ++s.stats.draw_calls;
        s.stats.instances += batch.instance_count;
    }
}

// What a batch draws, for the scene pass's timing by batch.
std::string batch_label(Renderer::State& s, const Batch& batch) {
    std::string what;
    if (batch.material.custom_type >= 0) {
        const vk::CustomType* type = s.pipelines->custom_type(std::uint32_t(batch.material.custom_type));
        what = type ? type->desc.name : "custom";
    } else {
        const StandardMaterial& m = *batch.material.standard;
        what = std::string(m.alpha_mode == AlphaMode::Opaque ? "opaque" : "blended") + (m.unlit ? " unlit" : " lit") +
               (m.base_color_texture.is_valid() ? " textured" : "");
    }
    return what + ", " + std::to_string(batch.mesh->count) + " indices x " + std::to_string(batch.instance_count);
}

constexpr VkPipelineStageFlags2 depth_stages =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
constexpr VkAccessFlags2 depth_access =
    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
constexpr VkAccessFlags2 color_access = VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT;

// Draws one camera into the scene target's colour (cleared first), leaving it readable by fragment shaders.
void draw_camera(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const CameraItem& camera,
                 SceneTarget& scene, VkExtent2D extent, const CameraDraws& draws, VkDescriptorSet view_set,
                 std::uint32_t view_offset,
                 std::map<std::pair<std::uint64_t, std::uint64_t>, VkDescriptorSet>& material_sets) {
    const std::uint8_t samples = camera.msaa_samples;
    const bool msaa = samples > 1;
    vk::image_barrier(cmd, {scene.color.image, VK_IMAGE_ASPECT_COLOR_BIT, scene.color_layout,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            color_access});
    scene.color_layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    const vk::Texture& color_target = msaa ? scene.msaa_color : scene.color;
    const vk::Texture& depth_target = msaa ? scene.msaa_depth : scene.depth;
    if (msaa)
        vk::image_barrier(cmd, {color_target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                color_access});
    vk::image_barrier(cmd, {depth_target.image, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                            VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, depth_stages,
                            VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, depth_stages, depth_access});

    // A camera that keeps what is there starts see-through: the composite lays it over earlier cameras.
    glm::vec4 clear_color{0.0f};
    if (camera.camera.clear_color.kind == ClearColorConfig::Kind::Custom) clear_color = to_linear(camera.camera.clear_color.color);
    else if (camera.camera.clear_color.kind == ClearColorConfig::Kind::Default) clear_color = to_linear(f.clear_color);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = color_target.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = msaa ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
    color.clearValue.color = {{clear_color.r, clear_color.g, clear_color.b, clear_color.a}};
    if (msaa) {
        color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        color.resolveImageView = scene.color.view;
        color.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    depth.imageView = depth_target.view;
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;  // reversed depth: far is 0
    depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    depth.clearValue.depthStencil = {0.0f, 0};
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, extent};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    rendering.pDepthAttachment = &depth;
    // Flipped viewport: clip-space y up, as the projection matrices assume.
    VkViewport viewport{0.0f, float(extent.height), float(extent.width), -float(extent.height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, extent};
    if (!s.timing_passes()) {
        vkCmdBeginRendering(cmd, &rendering);
        vkCmdSetViewport(cmd, 0, 1, &viewport);
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        record_batches(s, cmd, draws, view_set, view_offset, material_sets);
        vkCmdEndRendering(cmd);
    } else {
        // Timed by batch: each drawn in a pass of its own over what the ones before left.
        CameraDraws one;
        for (std::size_t b = 0; b <= draws.batches.size(); ++b) {
            const bool last = b == draws.batches.size();
            color.loadOp = depth.loadOp = b == 0 ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
            color.storeOp = msaa && last ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
            depth.storeOp = last ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
            color.resolveMode = msaa && last ? VK_RESOLVE_MODE_AVERAGE_BIT : VK_RESOLVE_MODE_NONE;
            vkCmdBeginRendering(cmd, &rendering);
            vkCmdSetViewport(cmd, 0, 1, &viewport);
            vkCmdSetScissor(cmd, 0, 1, &scissor);
            one.batches.assign(draws.batches.begin() + std::ptrdiff_t(b), draws.batches.begin() + std::ptrdiff_t(b + (last ? 0 : 1)));
            record_batches(s, cmd, one, view_set, view_offset, material_sets);
            vkCmdEndRendering(cmd);
            vk::memory_barrier(cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT,
                               VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT);
            const double ms = s.end_timed_pass(cmd, scene_step);
            Renderer::State::BatchTime& time =
                s.batch_cpu_ms[last ? std::string("clear, resolve") : batch_label(s, draws.batches[b])];
            time.ms += ms;
            ++time.batches;
        }
    }
    ++s.stats.cameras;

    vk::image_barrier(cmd, {scene.color.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT});
    scene.color_layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

// Begins rendering onto the output, the first time in the frame clearing it to the app's colour unless it
// holds a camera image from earlier frames; `clear` clears it to that (linear) colour whatever it holds.
void begin_output(VkCommandBuffer cmd, const RenderFrame& f, const Output& out, bool& began,
                  std::optional<glm::vec4> clear_to = std::nullopt) {
    const bool keep = !clear_to && (began || (*out.layout != VK_IMAGE_LAYOUT_UNDEFINED &&
                                              out.final_layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
    vk::image_barrier(cmd, {out.image, VK_IMAGE_ASPECT_COLOR_BIT, began ? VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL : *out.layout,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                            VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
                            VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, color_access});
    *out.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    began = true;
    const glm::vec4 clear = clear_to ? *clear_to : to_linear(f.clear_color);
    VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    color.imageView = out.view;
    color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    color.loadOp = keep ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
    color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    color.clearValue.color = {{clear.r, clear.g, clear.b, clear.a}};
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, out.extent};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &color;
    vkCmdBeginRendering(cmd, &rendering);
    VkViewport viewport{0.0f, 0.0f, float(out.extent.width), float(out.extent.height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, out.extent};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
}

}  // namespace

std::uint32_t material_flags(const StandardMaterial& m, bool has_normal_map) {
    std::uint32_t flags = 0;
    if (m.unlit) flags |= gpu::material_unlit;
    if (m.fog_enabled) flags |= gpu::material_fog;
    if (has_normal_map) flags |= gpu::material_normal_map;
    if (m.double_sided) flags |= gpu::material_double_sided;
    if (m.alpha_mode == AlphaMode::Blend) flags |= gpu::material_blend;
    if (m.alpha_mode == AlphaMode::Add) flags |= gpu::material_add;
    return flags;
}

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

void draw_target(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const RenderAssets& assets,
                 std::span<const CameraItem* const> cameras, SceneTarget& scene, const Output& out,
                 std::uint32_t& uniform_slot, std::uint32_t& instance_cursor, VkDescriptorSet view_set,
                 const UiDrawList* ui) {
    const VkExtent2D extent = out.extent;
    const VkDeviceSize uniform_stride = view_uniform_stride(s);
    CameraDraws draws;
    std::map<std::pair<std::uint64_t, std::uint64_t>, VkDescriptorSet> material_sets;
    bool began = false;
    // The interface's camera: the last marked one, else the last one.
    std::size_t ui_camera = cameras.size() - 1;
    for (std::size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i]->default_ui) ui_camera = i;
    bool multisampled = false;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        CameraItem camera = *cameras[i];
        if (!camera.draws_meshes) {
            // Nothing of the scene: its clear fills the output with the colour as it is (no tonemapping).
            std::optional<glm::vec4> clear;
            if (camera.camera.clear_color.kind == ClearColorConfig::Kind::Custom)
                clear = to_linear(camera.camera.clear_color.color);
            else if (camera.camera.clear_color.kind == ClearColorConfig::Kind::Default)
                clear = to_linear(f.clear_color);
            begin_output(cmd, f, out, began, clear);
            if (ui && i == ui_camera) draw_ui(s, cmd, *ui, extent, out.format);
            vkCmdEndRendering(cmd);
            s.end_timed_pass(cmd, interface_step);
            continue;
        }
        if (camera.msaa_samples > 1) {
            camera.msaa_samples = 4;
            if (!s.ensure_msaa_target(scene, extent, 4)) camera.msaa_samples = 1;
            multisampled = multisampled || camera.msaa_samples == 4;
        } else {
            camera.msaa_samples = 1;
        }
        collect_draws(s, f, assets, camera, camera.msaa_samples, instance_cursor, draws);
        // A camera that needs several new pipelines has them made side by side, not one after the other.
        for (const Batch& batch : draws.batches) s.pipelines->prepare(batch.key, true);
        for (const PostProcessPass& pass : s.post_process.passes)
            if (pass.prepare) pass.prepare(s, out.format);
        const VkDeviceSize uniform_offset = uniform_slot++ * uniform_stride;
        const auto view_offset = static_cast<std::uint32_t>(uniform_offset);
        gpu::ViewUniforms uniforms = view_uniforms(camera, f, extent);
        // Before the uniforms are copied: the cascades are part of them.
        draw_directional_shadows(s, cmd, f, camera, extent, draws.casters, draws.receivers, view_set, view_offset,
                                 uniforms.shadow);
        std::memcpy(s.frame().uniforms.allocation.mapped + uniform_offset, &uniforms, sizeof(uniforms));
        s.end_timed_pass(cmd, shadows_step);

        draw_camera(s, cmd, f, camera, scene, extent, draws, view_set, view_offset, material_sets);
        s.end_timed_pass(cmd, scene_step);
        PostProcessFrame post{camera, {scene.color.view, s.scene_sampler, scene.color.extent}, {}, out};
        for (const PostProcessPass& pass : s.post_process.offscreen()) {
            pass.record(s, cmd, post);
            s.end_timed_pass(cmd, pass.name);
        }
        const bool carries_ui = ui && i == ui_camera;
        const std::span<const PostProcessPass> on_output = s.post_process.on_output();
        begin_output(cmd, f, out, began);
        for (std::size_t k = 0; k < on_output.size(); ++k) {
            on_output[k].record(s, cmd, post);
            // Timed apart: what follows in a rendering pass of its own, on what is there.
            if (s.timing_passes() && (k + 1 < on_output.size() || carries_ui)) {
                vkCmdEndRendering(cmd);
                s.end_timed_pass(cmd, on_output[k].name);
                begin_output(cmd, f, out, began);
            }
        }
        if (carries_ui) draw_ui(s, cmd, *ui, extent, out.format);
        vkCmdEndRendering(cmd);
        s.end_timed_pass(cmd, carries_ui ? interface_step : on_output.back().name);
    }
    // Multisampled attachments are the largest a target has: none is kept for a frame that draws without.
    if (!multisampled && scene.msaa_color.image) s.defer_destroy({&scene.msaa_color, &scene.msaa_depth});
    if (!began) {  // nothing draws here this frame: the app's clear colour, and the interface
        begin_output(cmd, f, out, began);
        if (ui) draw_ui(s, cmd, *ui, extent, out.format);
        vkCmdEndRendering(cmd);
        s.end_timed_pass(cmd, interface_step);
    }
    const bool to_shader = out.final_layout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    vk::image_barrier(cmd, {out.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                            out.final_layout, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                            VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                            to_shader ? VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT : VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
                            to_shader ? VK_ACCESS_2_SHADER_SAMPLED_READ_BIT : VK_ACCESS_2_MEMORY_READ_BIT});
    *out.layout = out.final_layout;
}

}  // namespace engine
