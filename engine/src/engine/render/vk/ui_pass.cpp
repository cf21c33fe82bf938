// The interface pass: instanced quads over the composed scene, a draw call per batch (clip and image), or
// a few where the batch has large runs of one shape (ui_runs.hpp).
#include "engine/log/log.hpp"
#include "engine/render/vk/renderer_state.hpp"
#include "engine/render/vk/ui_runs.hpp"
#include "engine/render/vk/vk_util.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace engine {
namespace {

constexpr const char* target = "engine::render";

// Points a storage buffer binding at the whole of `buffer`. The set must not be in use by pending
// work, which holds for the sets `draw_ui` has just allocated.
void write_buffer(VkDevice d, VkDescriptorSet set, std::uint32_t binding, VkBuffer buffer) {
    VkDescriptorBufferInfo info{buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = set;
    write.dstBinding = binding;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    write.pBufferInfo = &info;
    vkUpdateDescriptorSets(d, 1, &write, 0, nullptr);
}

// Both atlas functions skip an atlas that fails this test and leave their state alone, so the
// previous texture stays in use.
bool valid_atlas(const UiAtlasView& atlas) {
    return atlas.pixels && atlas.width > 0 && atlas.height > 0 && atlas.width <= 16384 && atlas.height <= 16384;
}

// The quad's own width times height, scaled by the determinant of its 2x2 axes. A 10 by 20 quad
// with axes (2, 0, 0, 2) gives 200 * 4 = 800. Corners in reverse order count as zero, the absolute
// value makes mirrored quads count in full, and clipping is not considered.
float quad_area(const UiInstance& u) {
    const float local = std::max(u.quad.z - u.quad.x, 0.0f) * std::max(u.quad.w - u.quad.y, 0.0f);
    return local * std::abs(u.axes.x * u.axes.w - u.axes.y * u.axes.z);
}

}  // namespace

// Cuts a range of instances into consecutive runs without reordering them, so overlapping quads
// keep their order. A stretch of one shape gets its own run when its summed area reaches
// `min_area`; the rest gets shape -1 for the general pipeline. With shapes 0, 0, 1, 2 where only
// shape 1 is large enough, the runs are {0, 2, -1}, {2, 1, 1} and {3, 1, -1}.
std::vector<UiRun> split_ui_runs(std::span<const UiInstance> instances, std::uint32_t first, std::uint32_t count,
                                 std::uint32_t shape_count, float min_area) {
    std::vector<UiRun> runs;
    // Added in 64 bits so that `first + count` can't wrap before it is cut to the number of
    // instances. A `first` past the end yields no runs.
    const std::uint32_t end = std::uint32_t(std::min<std::size_t>(std::size_t(first) + count, instances.size()));
    for (std::uint32_t i = first; i < end;) {
        const std::uint32_t shape = instances[i].info.x;
        std::uint32_t j = i;
        float area = 0.0f;
        for (; j < end && instances[j].info.x == shape; ++j) area += quad_area(instances[j]);
        const int own = shape < shape_count && area >= min_area ? int(shape) : -1;
        // Neighbouring small stretches, even of different shapes, join into one general run, so
        // many tiny shapes don't cost a draw call each.
        if (own < 0 && !runs.empty() && runs.back().shape < 0) runs.back().count += j - i;
        else runs.push_back({i, j - i, own});
        i = j;
    }
    return runs;
}

// Records what has to be uploaded without touching the GPU; `sync_ui_atlas` does the upload later.
// Changes from several calls add up until then.
void Renderer::State::note_ui_atlas(const UiAtlasView& atlas) {
    if (!valid_atlas(atlas)) return;
    if (!ui_atlas.image || atlas.generation != ui_atlas_generation || ui_atlas.extent.width != atlas.width ||
        ui_atlas.extent.height != atlas.height) {
        // A missing texture, a new generation or a new size calls for a full upload, which makes
        // the dirty rectangle irrelevant. The flag stays set until a sync succeeds.
        ui_atlas_stale = true;
        return;
    }
    const std::uint32_t x0 = std::min(atlas.dirty_x0, atlas.width), y0 = std::min(atlas.dirty_y0, atlas.height);
    const std::uint32_t x1 = std::min(atlas.dirty_x1, atlas.width), y1 = std::min(atlas.dirty_y1, atlas.height);
    if (x1 <= x0 || y1 <= y0) return;
    // An empty pending rectangle has to be replaced, not merged: its zero corner would stretch the
    // union to the atlas origin. Otherwise the two grow into one box, so (0,0)-(8,8) and
    // (20,0)-(28,8) become (0,0)-(28,8), including the unchanged texels between them.
    if (ui_pending_x1 <= ui_pending_x0 || ui_pending_y1 <= ui_pending_y0) {
        ui_pending_x0 = x0, ui_pending_y0 = y0, ui_pending_x1 = x1, ui_pending_y1 = y1;
    } else {
        ui_pending_x0 = std::min(ui_pending_x0, x0);
        ui_pending_y0 = std::min(ui_pending_y0, y0);
        ui_pending_x1 = std::max(ui_pending_x1, x1);
        ui_pending_y1 = std::max(ui_pending_y1, y1);
    }
}

// Uploads the pending rectangle, or the whole atlas into a new texture when it is stale. It
// records a copy, so it must be called outside a rendering pass, and before `draw_ui` for the new
// glyphs to show.
void Renderer::State::sync_ui_atlas(VkCommandBuffer cmd, const UiAtlasView& atlas) {
    if (!valid_atlas(atlas)) return;
    VkImageLayout from = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    std::uint32_t x0 = ui_pending_x0, y0 = ui_pending_y0, x1 = ui_pending_x1, y1 = ui_pending_y1;
    if (ui_atlas_stale) {
        auto texture = vk::create_texture(*device, *allocator, {atlas.width, atlas.height}, VK_FORMAT_R8_UNORM,
                                          VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
        if (!texture) {
            log::error(target, "cannot make the {}x{} glyph atlas: {}", atlas.width, atlas.height, texture.error());
            return;
        }
        if (ui_atlas.image) {
            // Earlier frames may still sample the old texture, so it is handed to the frame's
            // deletions instead of being destroyed here.
            auto old = ui_atlas;
            frame().deletions.push([this, old]() mutable { vk::destroy_texture(*device, *allocator, old); });
        }
        ui_atlas = *texture;
        ui_atlas_generation = atlas.generation;
        // A new image has no contents to keep, so the transition starts from UNDEFINED and every
        // texel is uploaded.
        from = VK_IMAGE_LAYOUT_UNDEFINED;
        x0 = 0, y0 = 0, x1 = atlas.width, y1 = atlas.height;
    } else if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const std::uint32_t width = x1 - x0, height = y1 - y0;
    // One byte per texel, matching the R8 format.
    auto staging = vk::create_buffer(*device, *allocator, VkDeviceSize(width) * height,
                                     VK_BUFFER_USAGE_TRANSFER_SRC_BIT, vk::MemoryUsage::Upload);
    if (!staging) {
        log::error(target, "cannot make a staging buffer for the glyph atlas: {}", staging.error());
        // The stale flag and the pending rectangle are left as they are, so a later sync tries
        // again.
        return;
    }
    // Source rows are a full atlas width apart, while the staging rows are packed to the
    // rectangle's width. The copy region relies on that packing, as its zero `bufferRowLength`
    // means tightly packed rows.
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(staging->allocation.mapped + std::size_t(row) * width,
                    atlas.pixels + std::size_t(y0 + row) * atlas.width + x0, width);
    // In place: the barrier orders the copy after every earlier read of the atlas on this queue.
    vk::image_barrier(cmd, {ui_atlas.image, VK_IMAGE_ASPECT_COLOR_BIT, from, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_TRANSFER_BIT,
                            VK_ACCESS_2_TRANSFER_WRITE_BIT});
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {std::int32_t(x0), std::int32_t(y0), 0};
    region.imageExtent = {width, height, 1};
    vkCmdCopyBufferToImage(cmd, staging->buffer, ui_atlas.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    vk::image_barrier(cmd, {ui_atlas.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                            VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_TRANSFER_BIT,
                            VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                            VK_ACCESS_2_SHADER_SAMPLED_READ_BIT});
    // The GPU reads the staging buffer only when the command buffer runs, so it has to outlive
    // this function.
    auto buffer = *staging;
    frame().deletions.push([this, buffer]() mutable { vk::destroy_buffer(*device, *allocator, buffer); });
    // Cleared only once the copy is recorded; the early returns above keep the request.
    ui_atlas_stale = false;
    ui_pending_x0 = ui_pending_y0 = ui_pending_x1 = ui_pending_y1 = 0;
    ++stats.ui_atlas_uploads;
}

// Records the interface draws into the current rendering pass, whose colour format must be
// `format`. Batches are drawn in list order, and pipelines and sets are bound again only when they
// change.
void draw_ui(Renderer::State& s, VkCommandBuffer cmd, const UiDrawList& ui, VkExtent2D extent, VkFormat format) {
    if (ui.batches.empty() || ui.instances.empty() || extent.width == 0 || extent.height == 0) return;
    FrameContext& frame = s.frame();
    const VkDeviceSize instance_bytes = ui.instances.size() * sizeof(UiInstance);
    // Room for at least one stop, so that binding 1 has a real buffer to point at even when the
    // list has no stops.
    const VkDeviceSize stop_bytes = std::max<std::size_t>(ui.stops.size(), 1) * sizeof(UiStop);
    if (!ensure_buffer(s, frame.ui_instances, instance_bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) ||
        !ensure_buffer(s, frame.ui_stops, stop_bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT))
        return;
    std::memcpy(frame.ui_instances.allocation.mapped, ui.instances.data(), instance_bytes);
    if (!ui.stops.empty()) std::memcpy(frame.ui_stops.allocation.mapped, ui.stops.data(), ui.stops.size() * sizeof(UiStop));

    vk::PipelineKey key = vk::flat_pass_key(vk::ShaderKind::Ui, format);
    // All at once, with the first: none is left to be built in the middle of a later screen. Queued
    // together first, so that the workers make them side by side.
    vk::PipelineKey shape_keys[vk::ui_shape_count];
    for (std::uint8_t shape = 0; shape < vk::ui_shape_count; ++shape) {
        shape_keys[shape] = key;
        // Shape indices are stored one up in the key, so shape 0 becomes 1 and stays distinct from
        // the general pipeline's key, which is left as `flat_pass_key` made it.
        shape_keys[shape].ui_shape = std::uint8_t(shape + 1);
        s.pipelines->prepare(shape_keys[shape], true);
    }
    const VkPipeline ui_pipeline = s.pipelines->get(key);
    VkPipeline shape_pipelines[vk::ui_shape_count];
    for (std::uint8_t shape = 0; shape < vk::ui_shape_count; ++shape) shape_pipelines[shape] = s.pipelines->get(shape_keys[shape]);
    VkPipeline bound_pipeline = VK_NULL_HANDLE;
    VkViewport viewport{0.0f, 0.0f, float(extent.width), float(extent.height), 0.0f, 1.0f};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    const float push[4] = {float(extent.width), float(extent.height), 0.0f, 0.0f};

    // While the atlas is missing or stale, the transparent texture takes its place, so binding 2
    // is valid in every set.
    const bool atlas_ready = s.ui_atlas.image && !s.ui_atlas_stale;
    const VkImageView atlas_view = atlas_ready ? s.ui_atlas.view : s.transparent_texture.texture.view;
    const VkSampler atlas_sampler = atlas_ready ? s.ui_atlas_sampler : s.transparent_texture.sampler;
    // One descriptor set per image view, shared by the batches that use that image. The map lives
    // for this call only, as its sets point at this frame's buffers.
    std::map<VkImageView, VkDescriptorSet> sets;
    VkDescriptorSet bound = VK_NULL_HANDLE;
    const auto count = static_cast<std::uint32_t>(ui.instances.size());
    for (const UiBatch& batch : ui.batches) {
        // Rejecting a start past the end first keeps the subtraction below from wrapping.
        if (batch.first >= count || batch.count == 0) continue;
        const std::uint32_t instances = std::min(batch.count, count - batch.first);
        // Clamped as floats first: an unclipped node's clip is +-1e30.
        const auto clamp_x = [&](float v) { return std::lround(std::clamp(v, 0.0f, float(extent.width))); };
        const auto clamp_y = [&](float v) { return std::lround(std::clamp(v, 0.0f, float(extent.height))); };
        const long x0 = clamp_x(batch.clip.x), y0 = clamp_y(batch.clip.y);
        const long x1 = clamp_x(batch.clip.z), y1 = clamp_y(batch.clip.w);
        // A clip that is empty or lies wholly outside the target leaves nothing to draw.
        if (x1 <= x0 || y1 <= y0) continue;
        // A batch without an image samples the white texture. One whose image is missing or not
        // yet in the shader-read layout gets the transparent texture instead.
        const GpuImage* image = &s.white_texture;
        if (batch.image.is_valid()) {
            image = s.gpu_image(batch.image);
            if (!image || image->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL) image = &s.transparent_texture;
        }
        // The lookup inserts a null handle for a new view, and the reference lets the allocation
        // below fill that entry in place.
        VkDescriptorSet& set = sets[image->texture.view];
        if (!set) {
            set = allocate_set(s, s.pipelines->ui_set_layout());
            if (!set) return;
            write_buffer(s.vk_device(), set, 0, frame.ui_instances.buffer);
            write_buffer(s.vk_device(), set, 1, frame.ui_stops.buffer);
            vk::write_sampled_image(s.vk_device(), set, 2, atlas_view, atlas_sampler);
            vk::write_sampled_image(s.vk_device(), set, 3, image->texture.view, image->sampler);
        }
        // Interface materials: their own fragment stage over the node's quad, their uniform in set 1.
        const vk::CustomType* type =
            batch.material_type >= 0 ? s.pipelines->custom_type(std::uint32_t(batch.material_type)) : nullptr;
        // A material type that is not found, or is not of the interface kind, drops the batch
        // instead of falling back to the plain pipeline.
        if (batch.material_type >= 0 && (!type || type->desc.kind != MaterialKind::Interface)) continue;
        const VkPipeline pipeline =
            type ? s.pipelines->get(vk::custom_pipeline_key(std::uint32_t(batch.material_type), type->desc,
                                                            PrimitiveTopology::TriangleList, format, VK_FORMAT_UNDEFINED, 1))
                 : ui_pipeline;
        if (!pipeline) continue;
        const VkPipelineLayout layout = type ? type->layout : s.pipelines->ui_layout();
        // A material's layout may differ from the interface layout, so after a pipeline change the
        // push constants are sent again and set 0 is marked for rebinding.
        if (pipeline != bound_pipeline) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(push), push);
            bound_pipeline = pipeline;
            bound = VK_NULL_HANDLE;
        }
        if (set != bound) {
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set, 0, nullptr);
            bound = set;
        }
        if (type) {
            const VkDescriptorSet material_set = custom_set(s, std::uint32_t(batch.material_type));
            if (!material_set) continue;
            // The uniform is bound with a dynamic offset, so batches of one material can share the
            // set. Without a uniform the offset count is zero and this value is ignored.
            const std::uint32_t offset = type->desc.has_uniform ? push_custom_uniform(s, batch.material_uniform) : 0u;
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 1, 1, &material_set,
                                    type->desc.has_uniform ? 1u : 0u, &offset);
            bound = VK_NULL_HANDLE;  // the next plain batch binds its set with the interface layout again
        }
        // The clip was clamped to the target, so the offsets are never negative and the rectangle
        // stays inside it.
        VkRect2D scissor{{std::int32_t(x0), std::int32_t(y0)}, {std::uint32_t(x1 - x0), std::uint32_t(y1 - y0)}};
        vkCmdSetScissor(cmd, 0, 1, &scissor);
        if (type) {
            // Six vertices make the two triangles of a quad and no vertex buffer is bound.
            // Material batches are not split into runs, since their fragment stage replaces the
            // shape pipelines.
            vkCmdDraw(cmd, 6, instances, 0, batch.first);
            ++s.stats.ui_draw_calls;
            continue;
        }
        // The shape pipelines share the interface layout: the set and the push constants stay bound.
        for (const UiRun& run : split_ui_runs(ui.instances, batch.first, instances, vk::ui_shape_count)) {
            const VkPipeline run_pipeline = run.shape >= 0 ? shape_pipelines[run.shape] : ui_pipeline;
            if (!run_pipeline) continue;
            // The tracked pipeline is updated here too, so the next batch notices when a shape
            // pipeline was left bound.
            if (run_pipeline != bound_pipeline) {
                vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, run_pipeline);
                bound_pipeline = run_pipeline;
            }
            vkCmdDraw(cmd, 6, run.count, 0, run.first);
            ++s.stats.ui_draw_calls;
        }
    }
}

}  // namespace engine
