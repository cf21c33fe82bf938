// Cascaded shadow maps of the first shadowed directional light. Every camera fits the cascades around its
// own frustum just before its pass, into one D16 array image that rests in SHADER_READ_ONLY_OPTIMAL between
// passes; a layer is drawn again only when its light box or its casters change. Depth is reversed like the
// scene's: cleared to 0, nearest the light is 1. Depth writes keep the nearest, whatever the order of the
// casters, so still casters drawn first, then moving ones drawn over (and the rectangles they covered put
// back as the still ones left them), give the same depths as all of them drawn at once.
#include "engine/render/vk/shadow.hpp"

#include "engine/log/log.hpp"
#include "engine/render/vk/gpu_types.hpp"
#include "engine/render/vk/pipelines.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace engine {
namespace {

constexpr const char* target = "engine::render";
// 16 bits: a light box some 200 units deep steps by 0.003 units, well under the depth bias, at half
// the memory of 32-bit floats.
constexpr VkFormat shadow_format = VK_FORMAT_D16_UNORM;
constexpr VkDeviceSize shadow_texel_bytes = 2;
constexpr VkPipelineStageFlags2 depth_stages =
    VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
constexpr VkAccessFlags2 depth_access =
    VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

// FNV-1a over 64-bit words and bytes: enough to tell one frame's casters from another's.
struct Signature {
    std::uint64_t value = 0xcbf29ce484222325ull;
    void add(std::uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xffu;
            value *= 0x100000001b3ull;
        }
    }
    void add_bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 0x100000001b3ull;
        }
    }
};

std::uint32_t cascade_count(const CascadeShadowConfig& config) {
    return std::clamp<std::uint32_t>(config.num_cascades, 1, gpu::shadow_cascades);
}

// Slice corners in the camera's view space (looking down -Z).
std::array<glm::vec3, 8> view_slice_corners(const glm::mat4& projection, float near, float far) {
    const glm::mat4 inverse = glm::inverse(projection);
    const auto unproject = [&](float x, float y, float z) {
        const glm::vec4 p = inverse * glm::vec4(x, y, z, 1.0f);
        return glm::vec3(p) / p.w;
    };
    std::array<glm::vec3, 8> corners{};
    std::size_t n = 0;
    for (const float y : {-1.0f, 1.0f})
        for (const float x : {-1.0f, 1.0f}) {
            // Reversed depth: 1 on the near plane, 0 on the far one; any two points give the ray.
            const glm::vec3 a = unproject(x, y, 1.0f), b = unproject(x, y, 0.0f);
            const float da = -a.z, db = -b.z;
            const float span = std::abs(db - da) > 1e-12f ? db - da : 1e-12f;
            corners[n] = a + (b - a) * ((near - da) / span);
            corners[n + 4] = a + (b - a) * ((far - da) / span);
            ++n;
        }
    return corners;
}

glm::mat4 light_rotation(glm::vec3 direction) {
    direction = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, -1, 0);
    const glm::vec3 up = std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::lookAtRH(glm::vec3(0.0f), direction, up);
}

VkPipeline make_pipeline(const vk::Device& device, VkPipelineLayout layout, VkShaderModule vertex) {
    vk::PipelineDesc desc;
    desc.vertex = vertex;
    VkVertexInputBindingDescription binding{0, sizeof(gpu::Vertex), VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attributes[] = {
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(gpu::Vertex, position)},
        {4, 0, VK_FORMAT_R32G32B32A32_UINT, offsetof(gpu::Vertex, joints)},
        {5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(gpu::Vertex, weights)},
    };
    desc.vertex_input.vertexBindingDescriptionCount = 1;
    desc.vertex_input.pVertexBindingDescriptions = &binding;
    desc.vertex_input.vertexAttributeDescriptionCount = 3;
    desc.vertex_input.pVertexAttributeDescriptions = attributes;
    // Casters in front of the pulled-back near plane still land on it rather than vanish.
    desc.raster.depthClampEnable = device.depth_clamp ? VK_TRUE : VK_FALSE;
    // No culling: open meshes (planes, strips) cast from either side.
    desc.depth.depthTestEnable = VK_TRUE;
    desc.depth.depthWriteEnable = VK_TRUE;
    desc.depth.depthCompareOp = VK_COMPARE_OP_GREATER_OR_EQUAL;
    desc.depth_format = shadow_format;
    const VkPipeline pipeline = vk::create_pipeline(device, VK_NULL_HANDLE, desc, layout);
    device.name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(pipeline), "shadow caster");
    return pipeline;
}

void release_map(Renderer::State& s, vk::Texture& map, std::array<VkImageView, gpu::shadow_cascades>& layers) {
    for (VkImageView& view : layers) {
        if (view) vkDestroyImageView(s.vk_device(), view, nullptr);
        view = VK_NULL_HANDLE;
    }
    vk::destroy_texture(*s.device, *s.allocator, map);
}

// A depth array image of every cascade layer (whatever the count in use) and its views, left UNDEFINED.
bool make_array(Renderer::State& s, std::uint32_t size, const char* name, vk::Texture& out,
                std::array<VkImageView, gpu::shadow_cascades>& out_layers) {
    VkDevice d = s.vk_device();
    vk::Texture map;
    map.format = shadow_format;
    map.extent = {size, size};
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = shadow_format;
    info.extent = {size, size, 1};
    info.mipLevels = 1;
    info.arrayLayers = gpu::shadow_cascades;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Transfers: what the moving casters cover is saved and put back.
    info.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                 VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(d, &info, nullptr, &map.image) != VK_SUCCESS) {
        log::error(target, "cannot make a {} x {} {}", size, size, name);
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(d, map.image, &requirements);
    auto allocation = s.allocator->allocate(requirements, vk::MemoryUsage::GpuOnly, vk::ResourceKind::Optimal);
    if (!allocation) {
        log::error(target, "no memory for a {} x {} {}: {}", size, size, name, allocation.error());
        vkDestroyImage(d, map.image, nullptr);
        return false;
    }
    map.allocation = *allocation;
    VELMORIN_VK(vkBindImageMemory(d, map.image, allocation->memory, allocation->offset));
    VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    view.image = map.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    view.format = shadow_format;
    view.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, gpu::shadow_cascades};
    VELMORIN_VK(vkCreateImageView(d, &view, nullptr, &map.view));
    for (std::uint32_t i = 0; i < gpu::shadow_cascades; ++i) {
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, i, 1};
        VELMORIN_VK(vkCreateImageView(d, &view, nullptr, &out_layers[i]));
    }
    s.device->name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(map.image), name);
    out = map;
    return true;
}

// Both frames in flight may still use the old image.
void release_later(Renderer::State& s, vk::Texture& map, std::array<VkImageView, gpu::shadow_cascades>& layers) {
    if (!map.image) return;
    vk::Texture old = map;
    auto old_layers = layers;
    s.frame().deletions.push([&s, old, old_layers]() mutable { release_map(s, old, old_layers); });
    map = vk::Texture{};
    layers = {};
}

// The map the shaders sample; on failure the map in use stays.
bool create_map(Renderer::State& s, std::uint32_t size) {
    ShadowState& shadow = s.shadow;
    vk::Texture map;
    std::array<VkImageView, gpu::shadow_cascades> layers{};
    if (!make_array(s, size, "directional shadow map", map, layers)) return false;
    release_later(s, shadow.map, shadow.layer_views);
    shadow.map = map;
    shadow.layer_views = layers;
    shadow.size = size;
    shadow.layout = VK_IMAGE_LAYOUT_UNDEFINED;
    shadow.drawn = {};
    shadow.still_drawn = {};
    for (auto& regions : shadow.saved_regions) regions.clear();
    return true;
}

std::uint32_t clamp_map_size(const Renderer::State& s, std::uint32_t requested) {
    return std::clamp<std::uint32_t>(requested, 16, s.device->properties.limits.maxImageDimension2D);
}

void to_shader_read(VkCommandBuffer cmd, ShadowState& shadow, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access) {
    vk::image_barrier(cmd, {shadow.map.image, VK_IMAGE_ASPECT_DEPTH_BIT, shadow.layout,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, src_stage, src_access,
                            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT});
    shadow.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

// Room a rectangle takes in the saved buffer: depth copies start at multiples of 4 bytes.
VkDeviceSize saved_bytes(const TexelRect& rect) {
    return (VkDeviceSize(rect.x1 - rect.x0) * (rect.y1 - rect.y0) * shadow_texel_bytes + 3) / 4 * 4;
}

void fill_shadow_uniforms(gpu::ShadowUniforms& out, const std::array<CascadeFit, gpu::shadow_cascades>& fits,
                          std::uint32_t count, const DirectionalLightItem& light, std::size_t light_index,
                          const CameraItem& camera, std::uint32_t size, std::uint32_t empty) {
    for (std::uint32_t cascade = 0; cascade < count; ++cascade) {
        out.cascade_view_proj[cascade] = fits[cascade].view_proj;
        out.cascade_far[int(cascade)] = fits[cascade].range.far;
        out.cascade_texel[int(cascade)] = fits[cascade].texel;
    }
    out.params = glm::vec4(float(light_index + 1), float(count), std::clamp(light.cascades.overlap_proportion, 0.0f, 1.0f),
                           camera.shadow_filtering == ShadowFilteringMethod::Gaussian ? 1.0f : 0.0f);
    out.bias = glm::vec4(light.light.shadow_depth_bias, light.light.shadow_normal_bias, float(size), float(empty));
}

}  // namespace

std::vector<TexelRect> merge_texel_rects(std::vector<TexelRect> rects) {
    const auto overlap = [](const TexelRect& a, const TexelRect& b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (!overlap(rects[i], rects[j])) continue;
                rects[i] = {std::min(rects[i].x0, rects[j].x0), std::min(rects[i].y0, rects[j].y0),
                            std::max(rects[i].x1, rects[j].x1), std::max(rects[i].y1, rects[j].y1)};
                rects.erase(rects.begin() + std::ptrdiff_t(j));
                merged = true;
                break;
            }
    }
    return rects;
}

TexelRect caster_texel_rect(const glm::mat4& box, glm::vec4 sphere, std::uint32_t size) {
    if (sphere.w < 0.0f) return {0, 0, size, size};
    const glm::vec4 clip = box * glm::vec4(glm::vec3(sphere), 1.0f);
    const float rx = sphere.w * glm::length(glm::vec3(box[0][0], box[1][0], box[2][0]));
    const float ry = sphere.w * glm::length(glm::vec3(box[0][1], box[1][1], box[2][1]));
    // Two texels of margin: rasterisation rounds, and the sphere's edge may fall between texels.
    const auto texel = [&](float ndc, float margin) {
        const float t = std::floor((ndc * 0.5f + 0.5f) * float(size)) + margin;
        return std::uint32_t(std::clamp(t, 0.0f, float(size)));
    };
    if (!std::isfinite(clip.x + clip.y + rx + ry)) return {0, 0, size, size};
    TexelRect rect{texel(clip.x - rx, -2.0f), texel(clip.y - ry, -2.0f), texel(clip.x + rx, 3.0f),
                   texel(clip.y + ry, 3.0f)};
    if (rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return {};
    return rect;
}

void ensure_shadow_map(Renderer::State& s, VkCommandBuffer cmd, std::uint32_t requested) {
    ShadowState& shadow = s.shadow;
    const std::uint32_t size = clamp_map_size(s, requested);
    if (size == shadow.size && shadow.map.image) return;
    if (!create_map(s, size)) return;
    to_shader_read(cmd, shadow, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE);
}

CascadeRange cascade_range(const CascadeShadowConfig& config, std::uint32_t index) {
    const std::uint32_t count = cascade_count(config);
    index = std::min(index, count - 1);
    CascadeRange range;
    range.near = index == 0 ? config.minimum_distance : (1.0f - config.overlap_proportion) * config.far_bounds[index - 1];
    range.near = std::max(range.near, 0.0f);
    range.far = std::max(config.far_bounds[index], range.near + 1e-3f);
    return range;
}

std::array<glm::vec3, 8> frustum_slice_corners(const glm::mat4& camera_world, const glm::mat4& projection, float near,
                                               float far) {
    std::array<glm::vec3, 8> corners = view_slice_corners(projection, near, far);
    for (glm::vec3& corner : corners) corner = glm::vec3(camera_world * glm::vec4(corner, 1.0f));
    return corners;
}

std::array<CascadeFit, gpu::shadow_cascades> fit_cascades(const CascadeShadowConfig& config, glm::vec3 light_direction,
                                                          const glm::mat4& camera_world, const glm::mat4& projection,
                                                          std::uint32_t map_size, float near_extension) {
    std::array<CascadeFit, gpu::shadow_cascades> fits{};
    const glm::mat4 light_view = light_rotation(light_direction);
    const float texels = float(std::max(map_size, 1u));
    for (std::uint32_t i = 0; i < cascade_count(config); ++i) {
        CascadeFit& fit = fits[i];
        fit.range = cascade_range(config, i);
        // The sphere is found in view space, so its radius (and so the texel size) stays put however the
        // camera moves or turns; only its centre follows the camera.
        const std::array<glm::vec3, 8> corners = view_slice_corners(projection, fit.range.near, fit.range.far);
        glm::vec3 centre(0.0f);
        for (const glm::vec3& corner : corners) centre += corner / 8.0f;
        float radius = 0.0f;
        for (const glm::vec3& corner : corners) radius = std::max(radius, glm::length(corner - centre));
        radius = std::max(std::ceil(radius * 16.0f) / 16.0f, 1.0f / 16.0f);
        fit.texel = 2.0f * radius / texels;

        // Whole-texel steps of the box keep a still scene's shadow edges still while the camera moves.
        glm::vec3 light_centre = glm::vec3(light_view * camera_world * glm::vec4(centre, 1.0f));
        light_centre.x = std::floor(light_centre.x / fit.texel) * fit.texel;
        light_centre.y = std::floor(light_centre.y / fit.texel) * fit.texel;
        const float z_far = light_centre.z - radius;  // light space looks down -Z
        const float z_near = light_centre.z + radius + std::max(near_extension, 0.0f);
        glm::mat4 box(1.0f);
        box[0][0] = 1.0f / radius;
        box[1][1] = 1.0f / radius;
        box[2][2] = 1.0f / (z_near - z_far);
        box[3][0] = -light_centre.x / radius;
        box[3][1] = -light_centre.y / radius;
        box[3][2] = -z_far / (z_near - z_far);
        fit.view_proj = box * light_view;
    }
    return fits;
}

void init_shadows(Renderer::State& s) {
    VkDevice d = s.vk_device();
    ShadowState& shadow = s.shadow;
    VkSamplerCreateInfo sampler{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    sampler.magFilter = VK_FILTER_LINEAR;
    sampler.minFilter = VK_FILTER_LINEAR;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    // Past the map's edge the stored depth is the far plane: nothing there occludes.
    sampler.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    sampler.compareEnable = VK_TRUE;
    sampler.compareOp = VK_COMPARE_OP_GREATER_OR_EQUAL;  // lit when at least as near the light as the map says
    sampler.maxLod = 0.0f;
    VELMORIN_VK(vkCreateSampler(d, &sampler, nullptr, &shadow.sampler));

    shadow.vertex = vk::make_module(d, engine_shader("shaders/engine/shadow.vert.spv"));
    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(glm::mat4)};
    const VkDescriptorSetLayout set = s.pipelines->view_set_layout();
    VkPipelineLayoutCreateInfo layout{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layout.setLayoutCount = 1;
    layout.pSetLayouts = &set;
    layout.pushConstantRangeCount = 1;
    layout.pPushConstantRanges = &push;
    VELMORIN_VK(vkCreatePipelineLayout(d, &layout, nullptr, &shadow.pipeline_layout));
    shadow.pipeline = make_pipeline(*s.device, shadow.pipeline_layout, shadow.vertex);

    // A token map until a light casts shadows: binding 3 always needs one.
    if (!create_map(s, clamp_map_size(s, 16))) return;
    s.device->immediate_submit([&](VkCommandBuffer cmd) { to_shader_read(cmd, shadow, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE); });
}

void destroy_shadows(Renderer::State& s) {
    VkDevice d = s.vk_device();
    ShadowState& shadow = s.shadow;
    release_map(s, shadow.map, shadow.layer_views);
    vk::destroy_buffer(*s.device, *s.allocator, shadow.saved);
    if (shadow.pipeline) vkDestroyPipeline(d, shadow.pipeline, nullptr);
    if (shadow.pipeline_layout) vkDestroyPipelineLayout(d, shadow.pipeline_layout, nullptr);
    if (shadow.vertex) vkDestroyShaderModule(d, shadow.vertex, nullptr);
    if (shadow.sampler) vkDestroySampler(d, shadow.sampler, nullptr);
    shadow = ShadowState{};
}

VkImageView shadow_map_view(const Renderer::State& s) {
    return s.shadow.map.view ? s.shadow.map.view : s.white_texture.texture.view;
}

VkSampler shadow_map_sampler(const Renderer::State& s) { return s.shadow.sampler; }

std::uint64_t caster_signature(const GpuMesh& mesh, const glm::mat4& world, std::span<const glm::mat4> joints) {
    Signature h;
    h.add(reinterpret_cast<std::uint64_t>(mesh.vertices.buffer));
    h.add(reinterpret_cast<std::uint64_t>(mesh.indices.buffer));
    h.add(mesh.version);
    h.add((std::uint64_t(mesh.generation) << 32) | mesh.count);
    h.add_bytes(&world, sizeof(world));
    h.add(joints.size());
    if (!joints.empty()) h.add_bytes(joints.data(), joints.size_bytes());
    return h.value;
}

namespace {

// The first light the view uniforms carry that casts shadows: only those can be shaded, so only those
// can be shadowed.
std::optional<std::size_t> first_shadowed_light(const RenderFrame& f) {
    const std::size_t carried = std::min<std::size_t>(f.directional_lights.size(), gpu::max_directional_lights);
    for (std::size_t i = 0; i < carried; ++i)
        if (f.directional_lights[i].light.shadows_enabled) return i;
    return std::nullopt;
}

// Casters whose bounds miss a cascade's box sideways, or lie wholly beyond its far side, cast nothing
// into it. Nearer than its near side they still count: depth clamp keeps them.
bool casts_into(const CascadeFit& fit, const ShadowCaster& caster) {
    if (!caster.mesh) return false;
    const glm::mat4& box = fit.view_proj;
    const glm::vec3 scale(glm::length(glm::vec3(box[0][0], box[1][0], box[2][0])),
                          glm::length(glm::vec3(box[0][1], box[1][1], box[2][1])),
                          glm::length(glm::vec3(box[0][2], box[1][2], box[2][2])));
    if (caster.sphere.w < 0.0f) return true;
    const glm::vec4 clip = box * glm::vec4(glm::vec3(caster.sphere), 1.0f);
    const glm::vec3 r = scale * caster.sphere.w;
    return std::abs(clip.x) <= 1.0f + r.x && std::abs(clip.y) <= 1.0f + r.y && clip.z >= -r.z;
}

// One camera's cascades of the light, and what every pass into the map records with.
struct CascadeView {
    Renderer::State& s;
    ShadowState& shadow;
    VkCommandBuffer cmd;
    std::span<const ShadowCaster> casters;
    const std::array<CascadeFit, gpu::shadow_cascades>& fits;
    std::uint32_t count;
    VkDescriptorSet view_set;
    std::uint32_t view_offset;
};

// A bit a cascade some receiver reaches along the view: the shaders pick cascade i below its far bound
// and fade into it across the band before the previous one's far bound.
std::uint32_t cascades_read(const CascadeView& v, std::span<const glm::vec4> receivers, glm::vec3 eye,
                            glm::vec3 forward) {
    std::uint32_t read = 0;
    for (const glm::vec4& sphere : receivers) {
        if (sphere.w < 0.0f) return ~0u;
        const float centre = glm::dot(glm::vec3(sphere) - eye, forward);
        for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
            const float near = cascade == 0 ? -INFINITY : v.fits[cascade].range.near;
            if (centre + sphere.w >= near && centre - sphere.w < v.fits[cascade].range.far) read |= 1u << cascade;
        }
    }
    return read;
}

enum class Work { None, Draw, RestoreThenMoving };

// What each cascade needs this frame, and the signatures its layer will hold.
struct CascadePlan {
    std::array<Work, gpu::shadow_cascades> work{};
    std::array<std::uint64_t, gpu::shadow_cascades> full{}, still{};
    std::array<bool, gpu::shadow_cascades> still_stale{};
    std::uint32_t empty = 0;  // a bit a cascade nothing casts into

    bool restored(std::uint32_t c) const { return work[c] == Work::RestoreThenMoving && !still_stale[c]; }
    bool moving(std::uint32_t c) const { return work[c] == Work::RestoreThenMoving; }
    bool drawn_whole(std::uint32_t c) const { return work[c] == Work::Draw || still_stale[c]; }
};

template <typename Test>
bool any_cascade(std::uint32_t count, Test test) {
    for (std::uint32_t cascade = 0; cascade < count; ++cascade)
        if (test(cascade)) return true;
    return false;
}

// A cascade nothing casts into, or no receiver reads, is lit throughout: the shaders skip it, so it needs
// neither clear nor pass (a camera looking away from every caster draws no map at all). One whose light
// box and casters are those its layer holds is used as it is: the board is still most of the time.
CascadePlan plan_cascades(const CascadeView& v, std::uint32_t read) {
    CascadePlan plan;
    const ShadowState& shadow = v.shadow;
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        Signature all, only_still;
        for (Signature* h : {&all, &only_still}) {
            h->add_bytes(&v.fits[cascade].view_proj, sizeof(glm::mat4));
            h->add(shadow.size);
        }
        bool any = false, moving = false;
        if (read & (1u << cascade))
            for (const ShadowCaster& caster : v.casters) {
                if (!casts_into(v.fits[cascade], caster)) continue;
                any = true;
                all.add(caster.signature);
                if (caster.moving) moving = true;
                else only_still.add(caster.signature);
            }
        if (!any) {
            plan.empty |= 1u << cascade;
            continue;
        }
        plan.full[cascade] = all.value | 1u;  // never 0, the unknown layer
        plan.still[cascade] = only_still.value | 1u;
        if (plan.full[cascade] == shadow.drawn[cascade]) {
            ++v.s.stats.shadow_passes_kept;
            continue;
        }
        plan.work[cascade] = moving ? Work::RestoreThenMoving : Work::Draw;
        plan.still_stale[cascade] = moving && plan.still[cascade] != shadow.still_drawn[cascade];
    }
    return plan;
}

// The last stages and accesses that touched the map, for the barrier before the next use. Earlier passes
// (this frame's other cameras, or the frame before) may still be reading it.
struct MapAccess {
    VkPipelineStageFlags2 stages = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT;
    VkAccessFlags2 access = VK_ACCESS_2_SHADER_SAMPLED_READ_BIT;
};

// Layers not drawn keep their depths: no discarding layout change.
void transition(const CascadeView& v, VkImageLayout to, VkPipelineStageFlags2 src_stage, VkAccessFlags2 src_access,
                VkPipelineStageFlags2 dst_stage, VkAccessFlags2 dst_access) {
    vk::image_barrier(v.cmd, {v.shadow.map.image, VK_IMAGE_ASPECT_DEPTH_BIT, v.shadow.layout, to, src_stage,
                              src_access, dst_stage, dst_access});
    v.shadow.layout = to;
}

// Draws the casters of `cascade` that `wanted` picks into its layer, cleared first or on what it holds.
template <typename Wanted>
void draw_layer(const CascadeView& v, std::uint32_t cascade, bool clear, Wanted wanted) {
    const ShadowState& shadow = v.shadow;
    const VkCommandBuffer cmd = v.cmd;
    const VkExtent2D map_extent{shadow.size, shadow.size};
    const VkViewport viewport{0.0f, 0.0f, float(shadow.size), float(shadow.size), 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, map_extent};
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    depth.imageView = shadow.layer_views[cascade];
    depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    depth.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    depth.clearValue.depthStencil = {0.0f, 0};
    VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = scissor;
    rendering.layerCount = 1;
    rendering.pDepthAttachment = &depth;
    vkCmdBeginRendering(cmd, &rendering);
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, shadow.pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, shadow.pipeline_layout, 0, 1, &v.view_set, 1,
                            &v.view_offset);
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdPushConstants(cmd, shadow.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(glm::mat4),
                       &v.fits[cascade].view_proj);
    const std::span<const ShadowCaster> casters = v.casters;
    const auto drawn = [&](const ShadowCaster& caster) { return wanted(caster) && casts_into(v.fits[cascade], caster); };
    const GpuMesh* bound = nullptr;
    for (std::size_t i = 0; i < casters.size();) {
        const GpuMesh* mesh = casters[i].mesh;
        if (!drawn(casters[i])) {
            ++i;
            continue;
        }
        // A run of one mesh over consecutive instances is one instanced draw.
        std::size_t end = i + 1;
        while (end < casters.size() && casters[end].mesh == mesh &&
               casters[end].instance == casters[end - 1].instance + 1 && drawn(casters[end]))
            ++end;
        const std::uint32_t first = casters[i].instance, instances = std::uint32_t(end - i);
        i = end;
        if (!mesh || mesh->count == 0 || !mesh->vertices.buffer) continue;
        if (mesh != bound) {
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(cmd, 0, 1, &mesh->vertices.buffer, &offset);
            if (mesh->indexed) vkCmdBindIndexBuffer(cmd, mesh->indices.buffer, 0, VK_INDEX_TYPE_UINT32);
            bound = mesh;
        }
        if (mesh->indexed) vkCmdDrawIndexed(cmd, mesh->count, instances, 0, 0, first);
        else vkCmdDraw(cmd, mesh->count, instances, 0, first);
        ++v.s.stats.shadow_draw_calls;
    }
    vkCmdEndRendering(cmd);
}

constexpr auto every_caster = [](const ShadowCaster&) { return true; };
constexpr auto still_caster = [](const ShadowCaster& caster) { return !caster.moving; };
constexpr auto moving_caster = [](const ShadowCaster& caster) { return caster.moving; };

// The rectangles the moving casters covered go back to what the still ones left there; the frame before
// may still be saving into `saved`.
void restore_under_moving(const CascadeView& v, const CascadePlan& plan, MapAccess& last) {
    if (!any_cascade(v.count, [&](std::uint32_t c) { return plan.restored(c); })) return;
    ShadowState& shadow = v.shadow;
    vk::memory_barrier(v.cmd, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_COPY_BIT,
                       VK_ACCESS_2_TRANSFER_READ_BIT);
    transition(v, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, last.stages, last.access, VK_PIPELINE_STAGE_2_COPY_BIT,
               VK_ACCESS_2_TRANSFER_WRITE_BIT);
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        if (!plan.restored(cascade)) continue;
        const auto& regions = shadow.saved_regions[cascade];
        if (!regions.empty())
            vkCmdCopyBufferToImage(v.cmd, shadow.saved.buffer, shadow.map.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   std::uint32_t(regions.size()), regions.data());
        ++v.s.stats.shadow_copies;
    }
    last = {VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT};
}

// Layers drawn from a clear: whole where no caster moves, their still casters alone where those changed
// under moving ones.
void draw_cleared_layers(const CascadeView& v, const CascadePlan& plan, MapAccess& last) {
    if (!any_cascade(v.count, [&](std::uint32_t c) { return plan.drawn_whole(c); })) return;
    ShadowState& shadow = v.shadow;
    transition(v, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, last.stages, last.access, depth_stages, depth_access);
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        if (plan.work[cascade] == Work::Draw) {
            draw_layer(v, cascade, true, every_caster);
            shadow.still_drawn[cascade] = plan.still[cascade];  // no moving casters: the layer holds the still ones
            shadow.saved_regions[cascade].clear();
        } else if (plan.still_stale[cascade]) {
            draw_layer(v, cascade, true, still_caster);
            shadow.still_drawn[cascade] = plan.still[cascade];
            shadow.saved_regions[cascade].clear();
            ++v.s.stats.shadow_still_passes;
        }
    }
    last = {depth_stages, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
}

using CascadeRects = std::array<std::vector<TexelRect>, gpu::shadow_cascades>;

// The texels each moving cascade's moving casters will cover, merged; returns the bytes they take saved.
VkDeviceSize rects_under_moving(const CascadeView& v, const CascadePlan& plan, CascadeRects& rects) {
    VkDeviceSize bytes = 0;
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        if (!plan.moving(cascade)) continue;
        for (const ShadowCaster& caster : v.casters)
            if (caster.moving && casts_into(v.fits[cascade], caster)) {
                const TexelRect rect = caster_texel_rect(v.fits[cascade].view_proj, caster.sphere, v.shadow.size);
                if (rect.x1 > rect.x0 && rect.y1 > rect.y0) rects[cascade].push_back(rect);
            }
        rects[cascade] = merge_texel_rects(std::move(rects[cascade]));
        for (const TexelRect& rect : rects[cascade])
            bytes += saved_bytes(rect);
    }
    return bytes;
}

// Makes `saved` hold `bytes`; without room to save them, nothing is saved and the layers are drawn whole
// next time.
void grow_saved_buffer(const CascadeView& v, VkDeviceSize bytes, CascadeRects& rects) {
    ShadowState& shadow = v.shadow;
    Renderer::State& s = v.s;
    if (bytes <= shadow.saved.size && shadow.saved.buffer) return;
    auto grown = vk::create_buffer(*s.device, *s.allocator, std::max<VkDeviceSize>(bytes, shadow.saved.size * 2),
                                   VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                   vk::MemoryUsage::GpuOnly);
    if (!grown) {
        log::error(target, "no memory to keep the still shadow casters: {}", grown.error());
        for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) shadow.still_drawn[cascade] = 0;
        for (auto& r : rects) r.clear();
        return;
    }
    // This frame's restores, recorded above, still read the old buffer.
    vk::Buffer old = shadow.saved;
    if (old.buffer) s.frame().deletions.push([&s, old]() mutable { vk::destroy_buffer(*s.device, *s.allocator, old); });
    shadow.saved = *grown;
}

// What the moving casters will cover, saved as the still ones left it.
void save_under_moving(const CascadeView& v, const CascadePlan& plan, const CascadeRects& rects, MapAccess last) {
    ShadowState& shadow = v.shadow;
    transition(v, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, last.stages | VK_PIPELINE_STAGE_2_COPY_BIT, last.access,
               VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
    VkDeviceSize offset = 0;
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        if (!plan.moving(cascade)) continue;
        auto& regions = shadow.saved_regions[cascade];
        regions.clear();
        for (const TexelRect& rect : rects[cascade]) {
            VkBufferImageCopy region{};
            region.bufferOffset = offset;
            region.imageSubresource = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, cascade, 1};
            region.imageOffset = {std::int32_t(rect.x0), std::int32_t(rect.y0), 0};
            region.imageExtent = {rect.x1 - rect.x0, rect.y1 - rect.y0, 1};
            offset += saved_bytes(rect);
            regions.push_back(region);
        }
        if (!regions.empty())
            vkCmdCopyImageToBuffer(v.cmd, shadow.map.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, shadow.saved.buffer,
                                   std::uint32_t(regions.size()), regions.data());
    }
}

// The moving casters over the still ones, once what they cover is saved.
void draw_moving_casters(const CascadeView& v, const CascadePlan& plan, MapAccess& last) {
    if (!any_cascade(v.count, [&](std::uint32_t c) { return plan.moving(c); })) return;
    CascadeRects rects;
    const VkDeviceSize bytes = rects_under_moving(v, plan, rects);
    grow_saved_buffer(v, bytes, rects);
    save_under_moving(v, plan, rects, last);
    transition(v, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
               depth_stages, depth_access);
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade)
        if (plan.moving(cascade)) draw_layer(v, cascade, false, moving_caster);
    last = {depth_stages, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
}

void note_layers_drawn(const CascadeView& v, const CascadePlan& plan) {
    for (std::uint32_t cascade = 0; cascade < v.count; ++cascade) {
        if (plan.work[cascade] == Work::None) continue;
        ++v.s.stats.shadow_passes;
        v.shadow.drawn[cascade] = plan.full[cascade];
    }
}

}  // namespace

void draw_directional_shadows(Renderer::State& s, VkCommandBuffer cmd, const RenderFrame& f, const CameraItem& camera,
                              VkExtent2D extent, std::span<const ShadowCaster> casters,
                              std::span<const glm::vec4> receivers, VkDescriptorSet view_set,
                              std::uint32_t view_offset, gpu::ShadowUniforms& out) {
    out = {};
    ShadowState& shadow = s.shadow;
    const glm::vec3 forward = -glm::normalize(glm::vec3(camera.world[2]));
    out.view_forward = glm::vec4(forward, 0.0f);

    const std::optional<std::size_t> light_index = first_shadowed_light(f);
    if (!light_index || !shadow.map.image || !shadow.pipeline || !view_set) return;
    const DirectionalLightItem& light = f.directional_lights[*light_index];
    const std::uint32_t count = cascade_count(light.cascades);
    const glm::mat4 projection = projection_matrix(camera.camera.projection, glm::vec2(extent.width, extent.height));
    const auto fits = fit_cascades(light.cascades, light.direction, camera.world, projection, shadow.size);
    const CascadeView view{s, shadow, cmd, casters, fits, count, view_set, view_offset};

    const CascadePlan plan = plan_cascades(view, cascades_read(view, receivers, glm::vec3(camera.world[3]), forward));
    if (any_cascade(count, [&](std::uint32_t c) { return plan.work[c] != Work::None; })) {
        MapAccess last;
        restore_under_moving(view, plan, last);
        draw_cleared_layers(view, plan, last);
        draw_moving_casters(view, plan, last);
        note_layers_drawn(view, plan);
        to_shader_read(cmd, shadow, last.stages, last.access);
    }
    fill_shadow_uniforms(out, fits, count, light, *light_index, camera, shadow.size, plan.empty);
}

}  // namespace engine
