/*
 * Flattens paint items into shape instances for the renderer, visiting them in draw order. Each
 * item that passes its checks starts from base_of, and its case then adds what the shape needs and
 * pushes the result with the item's clip. Boxes and quads stay in the node's local space, whereas
 * clips are in window space. The output holds a raw pointer to the atlas pixels, so that buffer
 * has to stay in place while the list is used.
 */
#include "engine/ui/ui_draw_list.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {
namespace {

glm::vec4 rect(glm::vec2 lo, glm::vec2 hi) { return {lo.x, lo.y, hi.x, hi.y}; }
glm::vec4 grown(const glm::vec4& r, float by) { return {r.x - by, r.y - by, r.z + by, r.w + by}; }

// The box is the shape itself and the quad the area covered for it, one pixel wider on each side
// here. A case that changes the box has to set the quad again.
UiInstance base_of(const PaintItem& item, UiShape shape) {
    UiInstance u;
    u.axes = {item.transform.x_axis.x, item.transform.x_axis.y, item.transform.y_axis.x, item.transform.y_axis.y};
    u.origin = {item.transform.origin.x, item.transform.origin.y, 0.0f, 0.0f};
    u.box = rect(glm::vec2(0.0f), item.size);
    u.quad = grown(u.box, 1.0f);  // room for the soft edge under rotation
    u.radii = {item.radii.top_left, item.radii.top_right, item.radii.bottom_right, item.radii.bottom_left};
    u.color = to_linear(item.color);
    u.info.x = static_cast<uint32_t>(shape);
    return u;
}

}  // namespace

void build_ui_draw_list(const PaintList& paint, const GlyphAtlas* atlas, UiDrawList& out,
                        const UiMaterialResolver* materials) {
    out.clear();
    if (atlas) {
        out.atlas.width = atlas->width();
        out.atlas.height = atlas->height();
        out.atlas.generation = atlas->generation();
        out.atlas.pixels = atlas->pixels().data();
        const DirtyRect dirty = atlas->dirty();
        out.atlas.dirty_x0 = dirty.x0, out.atlas.dirty_y0 = dirty.y0;
        out.atlas.dirty_x1 = dirty.x1, out.atlas.dirty_y1 = dirty.y1;
    }
    for (const PaintItem& item : paint.items) {
        const glm::vec4 clip = rect(item.clip.min, item.clip.max);
        switch (item.kind) {
            case PaintKind::Rect: {
                UiInstance u = base_of(item, UiShape::Rect);
                // Sides go out as left, top, right, bottom, while UiEdges declares left, right,
                // top, bottom; widths and colours must use the same order.
                u.border = {item.border.left, item.border.top, item.border.right, item.border.bottom};
                u.border_colors[0] = to_linear(item.border_color.left);
                u.border_colors[1] = to_linear(item.border_color.top);
                u.border_colors[2] = to_linear(item.border_color.right);
                u.border_colors[3] = to_linear(item.border_color.bottom);
                bool shows = u.color.a > 0.0f;
                for (const glm::vec4& c : u.border_colors) shows |= c.a > 0.0f;
                if (shows) push_ui_instance(out, u, clip);
                break;
            }
            case PaintKind::BoxShadow: {
                UiInstance u = base_of(item, UiShape::Shadow);
                if (u.color.a <= 0.0f) break;
                const glm::vec2 lo = item.offset - item.spread, hi = item.size + item.offset + item.spread;
                // A negative spread can shrink the shadow away: a 20 px box with spread -10 has lo
                // equal to hi and draws nothing.
                if (hi.x <= lo.x || hi.y <= lo.y) break;
                u.box = rect(lo, hi);
                // Rounded corners follow the spread, so radius 8 becomes 12 with spread 4 and 0
                // with spread -10, while square corners stay square.
                for (int i = 0; i < 4; ++i) u.radii[i] = u.radii[i] > 0.0f ? std::max(0.0f, u.radii[i] + item.spread) : 0.0f;
                const float sigma = std::max(0.0f, item.blur) * 0.5f;
                u.params.x = sigma;
                // Three sigmas take in nearly all of a Gaussian's falloff; blur 10 gives sigma 5
                // and a quad 16 px larger on each side.
                u.quad = grown(u.box, 3.0f * sigma + 1.0f);
                push_ui_instance(out, u, clip);
                break;
            }
            case PaintKind::Outline: {
                UiInstance u = base_of(item, UiShape::Outline);
                u.params = {item.outline_width, item.outline_offset, 0.0f, 0.0f};
                // Width 2 at offset 3 needs 6 px around the box; an outline pulled fully inside by
                // a negative offset keeps just the 1 px margin.
                u.quad = grown(u.box, std::max(0.0f, item.outline_offset + item.outline_width) + 1.0f);
                push_ui_instance(out, u, clip);
                break;
            }
            case PaintKind::LinearGradient:
            case PaintKind::RadialGradient: {
                if (item.stops_count == 0 || item.stops_begin + item.stops_count > paint.stops.size()) break;
                const bool linear = item.kind == PaintKind::LinearGradient;
                UiInstance u = base_of(item, linear ? UiShape::LinearGradient : UiShape::RadialGradient);
                if (linear) {
                    // 0 degrees points up, clockwise; y grows downwards.
                    const float a = item.angle_degrees * 3.14159265f / 180.0f;
                    // Extent of the box along the gradient direction, so that positions 0 and 1
                    // span all of it: a 200 by 100 box gives 100 at 0 degrees and 200 at 90.
                    const float length = std::fabs(item.size.x * std::sin(a)) + std::fabs(item.size.y * std::cos(a));
                    u.params = {std::sin(a), -std::cos(a), length, 0.0f};
                } else {
                    const glm::vec2 center = item.center * item.size;
                    // Distance to the farthest corner: centre (0.25, 0.5) in a 200 by 100 box is
                    // (50, 50), the longer reaches are 150 and 50, and the radius is about 158.
                    const float radius = glm::length(glm::max(center, item.size - center));
                    u.params = {center.x, center.y, radius, 0.0f};
                }
                // Taken before the stops are appended, since it is the index of this gradient's
                // first stop in the output; that can differ from stops_begin once an earlier
                // gradient was skipped.
                u.info.y = static_cast<uint32_t>(out.stops.size());
                u.info.z = item.stops_count;
                for (uint32_t i = 0; i < item.stops_count; ++i) {
                    const ResolvedStop& stop = paint.stops[item.stops_begin + i];
                    out.stops.push_back({to_linear(stop.color), {stop.position, stop.hint, 0.0f, 0.0f}});
                }
                push_ui_instance(out, u, clip);
                break;
            }
            case PaintKind::Image: {
                if (!item.image.is_valid()) break;
                UiInstance u = base_of(item, UiShape::Image);
                if (u.color.a > 0.0f) push_ui_instance(out, u, clip, item.image);
                break;
            }
            case PaintKind::Glyphs: {
                if (item.glyphs_begin + item.glyphs_count > paint.glyphs.size()) break;
                UiInstance u = base_of(item, UiShape::Glyph);
                if (u.color.a <= 0.0f || !atlas) break;
                u.radii = glm::vec4(0.0f);
                // One instance serves the whole run: box, quad and uv are replaced for each glyph,
                // while transform and colour carry over.
                for (uint32_t i = 0; i < item.glyphs_count; ++i) {
                    const PaintGlyph& glyph = paint.glyphs[item.glyphs_begin + i];
                    const glm::vec2 lo = item.offset + glyph.position;
                    u.box = rect(lo, lo + glyph.size);
                    u.quad = u.box;  // the bitmap's own texels, nothing around them
                    u.uv = glyph.uv;
                    push_ui_instance(out, u, clip);
                }
                break;
            }
            case PaintKind::Material: {
                if (!materials || !*materials) break;
                const auto resolved = (*materials)(item.material);
                if (!resolved) break;  // not registered, not drawable yet, or the value is gone
                UiInstance u = base_of(item, UiShape::Rect);
                u.radii = glm::vec4(0.0f);
                // For materials the offset field carries the node's size in logical px, not a
                // position, so the box does not move.
                u.params = glm::vec4(item.offset, 0.0f, 0.0f);
                push_ui_material(out, u, clip, resolved->type, resolved->uniform);
                break;
            }
        }
    }
}

}  // namespace engine
