/*
 * Turns a laid-out node tree into a flat, ordered list of paint items. prepare_frame runs two
 * recursive passes: place() computes window transforms, clips and visibility down the tree and
 * collects stacking contexts, then order() walks the sorted contexts and records the draw order.
 * build_paint_list reads that frame and appends each visible node's items back to front, with
 * gradient stops and glyphs in shared arrays that items address by range. Layout must have run
 * first, since sizes, borders, viewport and scale come from its results, and the frame must belong
 * to the same tree because nodes are matched by index.
 */
#include "engine/ui/paint.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {

// The result applies inner first and this second. The inner axes are directions, so they go
// through the linear part alone, while the inner origin is a point and also picks up this
// transform's translation.
Affine2 Affine2::then(const Affine2& inner) const {
    Affine2 out;
    out.x_axis = x_axis * inner.x_axis.x + y_axis * inner.x_axis.y;
    out.y_axis = x_axis * inner.y_axis.x + y_axis * inner.y_axis.y;
    out.origin = apply(inner.origin);
    return out;
}

std::optional<Affine2> Affine2::inverse() const {
    const float det = x_axis.x * y_axis.y - y_axis.x * x_axis.y;
    // A collapsed transform, such as a scale of 0 on one axis, has no inverse, so callers must
    // handle nullopt. The limit is on the determinant, so a uniform scale of 0.001 (determinant
    // 0.000001) still inverts.
    if (std::fabs(det) < 1e-12f) return std::nullopt;
    const float inv = 1.0f / det;
    Affine2 out;
    out.x_axis = glm::vec2(y_axis.y, -x_axis.y) * inv;
    out.y_axis = glm::vec2(-y_axis.x, x_axis.x) * inv;
    // The inverse must send the old origin back to zero, hence the negated origin run through the
    // inverted axes.
    out.origin = -(out.x_axis * origin.x + out.y_axis * origin.y);
    return out;
}

namespace {

// Only Px is multiplied by the scale; basis and viewport must already be in scaled pixels. Unlike
// the layout's resolve(), Auto yields 0 here instead of an empty value.
float resolve_length(Val v, float basis, glm::vec2 viewport, float scale) {
    switch (v.unit) {
        case ValUnit::Px: return v.value * scale;
        case ValUnit::Percent: return basis * v.value / 100.0f;
        case ValUnit::Vw: return viewport.x * v.value / 100.0f;
        case ValUnit::Vh: return viewport.y * v.value / 100.0f;
        case ValUnit::Auto: return 0.0f;
    }
    return 0.0f;
}

// The node's render transform about its centre, in its parent's local space.
Affine2 own_transform(const UiTransform& t, glm::vec2 size, glm::vec2 viewport, float scale) {
    const glm::vec2 center = size * 0.5f;
    const glm::vec2 shift(resolve_length(t.translation_x, size.x, viewport, scale),
                          resolve_length(t.translation_y, size.y, viewport, scale));
    const float c = std::cos(t.rotation_radians), s = std::sin(t.rotation_radians);
    Affine2 rs;
    rs.x_axis = glm::vec2(c, s) * t.scale.x;
    rs.y_axis = glm::vec2(-s, c) * t.scale.y;
    // Chosen so that the centre lands on centre plus shift whatever the rotation and scale. For a
    // 100x50 node turned by 90 degrees the axes are (0,1) and (-1,0), the centre (50,25) maps to
    // (-25,50), and the origin becomes (75,-25); the centre then stays at (50,25).
    rs.origin = center + shift - (rs.x_axis * center.x + rs.y_axis * center.y);
    return rs;
}

bool is_identity(const UiTransform& t) { return t == UiTransform{}; }

// All four corners are needed because a rotation can make any of them the extreme one. For a
// rotated box the result is larger than the box itself, so clipping to it is looser than the true
// outline.
ClipRect bounds_of(const Affine2& m, glm::vec2 lo, glm::vec2 hi) {
    const glm::vec2 corners[4] = {m.apply(lo), m.apply({hi.x, lo.y}), m.apply(hi), m.apply({lo.x, hi.y})};
    ClipRect r{corners[0], corners[0]};
    for (const glm::vec2& p : corners) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

struct Context {
    int32_t global_z;
    UiNodeId node;
};

// Holds references to the tree and the frame, so both must outlive it. place() has to finish for
// every root before order() starts, because order() relies on the displayed flags and on the
// complete context list.
struct FrameBuilder {
    UiTree& tree;
    UiFrame& frame;
    std::vector<Context> contexts;
    std::vector<UiNodeId> scratch;

    // First pass: transforms, clips and visibility over the plain tree, and the global stacking contexts.
    void place(UiNodeId id, const Affine2& parent_to_window, const ClipRect& clip, bool parent_visible, bool is_root) {
        UiTreeNode& node = tree.nodes[id];
        // This reference stays valid through the recursion because prepare_frame sizes the array
        // beforehand and nothing here grows it.
        UiNodeFrame& f = frame.nodes[id];
        // Returning before displayed is set drops the whole subtree: its descendants are never
        // visited, open no contexts, and order() stops at this node.
        if (node.data.style.display == Display::None) return;
        f.displayed = true;
        // The node gets its ancestors' clip; its own overflow narrows only what its children
        // receive, so its border and outline are not cut by it.
        f.clip = clip;
        Affine2 local = Affine2::translation(node.computed.location);
        if (!is_identity(node.data.transform))
            local = local.then(own_transform(node.data.transform, node.computed.size, tree.laid_out_viewport, tree.laid_out_scale));
        f.to_window = parent_to_window.then(local);
        // Hidden does not end the walk: a descendant set to Visible shows again, since only
        // Inherited looks at the parent.
        switch (node.data.visibility) {
            case NodeVisibility::Inherited: f.visible = parent_visible; break;
            case NodeVisibility::Visible: f.visible = true; break;
            case NodeVisibility::Hidden: f.visible = false; break;
        }
        // A global z index changes the draw order only; the node keeps the transform, clip and
        // inherited visibility of its place in the tree. Roots always open a context, at 0 unless
        // they set a value.
        if (!is_root && node.data.global_z_index) contexts.push_back({node.data.global_z_index->value, id});
        if (is_root) contexts.push_back({node.data.global_z_index ? node.data.global_z_index->value : 0, id});

        ClipRect child_clip = clip;
        const Overflow overflow = node.data.style.overflow;
        if (clips(overflow.x) || clips(overflow.y)) {
            const UiEdges& b = node.computed.border;
            // Children are clipped to the area inside the border, and each axis is narrowed
            // separately, so clipping x alone leaves y as the ancestors had it. The box uses the
            // node's transform without the scroll, so the clip stays put while the content moves.
            const ClipRect box = bounds_of(f.to_window, {b.left, b.top}, node.computed.size - glm::vec2(b.right, b.bottom));
            if (clips(overflow.x)) { child_clip.min.x = std::max(clip.min.x, box.min.x); child_clip.max.x = std::min(clip.max.x, box.max.x); }
            if (clips(overflow.y)) { child_clip.min.y = std::max(clip.min.y, box.min.y); child_clip.max.y = std::min(clip.max.y, box.max.y); }
        }
        // Scrolling shifts the content, never the node itself.
        glm::vec2 scroll(0.0f);
        if (overflow.x == OverflowAxis::Scroll) scroll.x = node.data.scroll.offset_x * tree.laid_out_scale;
        if (overflow.y == OverflowAxis::Scroll) scroll.y = node.data.scroll.offset_y * tree.laid_out_scale;
        const Affine2 content = f.to_window.then(Affine2::translation(-scroll));
        for (UiNodeId child : node.children) place(child, content, child_clip, f.visible, false);
    }

    // Second pass: draw order inside one stacking context; children by local z, then tree order.
    void order(UiNodeId id, bool context_root) {
        const UiTreeNode& node = tree.nodes[id];
        if (!frame.nodes[id].displayed) return;
        // Without this stop the node would be recorded twice, once under its parent and once from
        // the context list.
        if (!context_root && node.data.global_z_index) return;  // drawn with its own context
        // Taken before the push, so it is the node's own index in frame.order.
        tree.nodes[id].computed.stack_index = static_cast<uint32_t>(frame.order.size());
        frame.order.push_back(id);
        const size_t mark = scratch.size();
        scratch.insert(scratch.end(), node.children.begin(), node.children.end());
        // The sort must be stable to keep tree order among equals: children A, B, C with z 0, 1, 0
        // are drawn A, C, B. A negative z goes before its siblings but still after the parent,
        // which is already recorded.
        std::stable_sort(scratch.begin() + static_cast<std::ptrdiff_t>(mark), scratch.end(), [&](UiNodeId a, UiNodeId b) {
            return tree.nodes[a].data.z_index.value < tree.nodes[b].data.z_index.value;
        });
        // The recursive calls reuse scratch, so this level needs its own copy before the buffer is
        // cut back.
        const std::vector<UiNodeId> sorted(scratch.begin() + static_cast<std::ptrdiff_t>(mark), scratch.end());
        scratch.resize(mark);
        for (UiNodeId child : sorted) order(child, false);
    }
};

}  // namespace

UiFrame prepare_frame(UiTree& tree) {
    UiFrame frame;
    frame.nodes.resize(tree.nodes.size());
    FrameBuilder builder{tree, frame, {}, {}};
    for (UiNodeId root : tree.roots) {
        if (!ui_is_alive(tree, root)) continue;
        builder.place(root, Affine2{}, ClipRect{}, true, true);
    }
    // Contexts of all roots compete in one list: values 0, 5, -1 are drawn as -1, 0, 5. Equal
    // values keep the order in which place() met them, roots first to last.
    std::stable_sort(builder.contexts.begin(), builder.contexts.end(),
                     [](const Context& a, const Context& b) { return a.global_z < b.global_z; });
    for (const Context& context : builder.contexts) builder.order(context.node, true);
    return frame;
}

CornerRadii resolve_radii(const BorderRadius& radius, glm::vec2 size, glm::vec2 viewport, float scale) {
    const float limit = 0.5f * std::min(size.x, size.y);
    const float basis = std::min(size.x, size.y);
    // Percentages refer to the shorter side, so 50% is exactly the limit: on a 200x40 box both 50%
    // and 30 pixels give 20. The inner max keeps the upper bound from falling below 0, which
    // std::clamp requires.
    auto one = [&](Val v) { return std::clamp(resolve_length(v, basis, viewport, scale), 0.0f, std::max(0.0f, limit)); };
    return {one(radius.top_left), one(radius.top_right), one(radius.bottom_right), one(radius.bottom_left)};
}

namespace {

// Appends one resolved stop per input, with its position as a fraction of the line. Fixed lengths
// are divided by line_length; on a line of zero length they count as unplaced.
void resolve_stops(const std::vector<ColorStop>& stops, float line_length, glm::vec2 viewport, float scale,
                   std::vector<ResolvedStop>& out) {
    const size_t n = stops.size();
    std::vector<std::optional<float>> pos(n);
    for (size_t i = 0; i < n; ++i) {
        const Val p = stops[i].position;
        if (p.unit == ValUnit::Percent) pos[i] = p.value / 100.0f;
        else if (!p.is_auto() && line_length > 0.0f) pos[i] = resolve_length(p, line_length, viewport, scale) / line_length;
    }
    if (n > 0 && !pos[0]) pos[0] = 0.0f;
    // Placing the last stop also guarantees that the search for the next placed stop below ends. A
    // lone stop sits at 0.
    if (n > 1 && !pos[n - 1]) pos[n - 1] = 1.0f;
    // Stops never go backwards; unplaced ones spread evenly between their placed neighbours.
    float last = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (pos[i]) {
            // A stop at 30% after one at 50% is raised to 50%, and a negative first position
            // becomes 0. Positions beyond 1 are kept.
            pos[i] = std::max(*pos[i], last);
            last = *pos[i];
            continue;
        }
        size_t j = i;
        while (!pos[j]) ++j;
        const float from = last, to = std::max(*pos[j], last);
        // For 20%, unplaced, unplaced, 80% the run has i = 1 and j = 3, giving 0.2 + 0.6 / 3 = 0.4
        // and 0.2 + 0.6 * 2 / 3 = 0.6.
        for (size_t k = i; k < j; ++k) pos[k] = from + (to - from) * static_cast<float>(k - i + 1) / static_cast<float>(j - i + 1);
        last = *pos[j - 1];
    }
    for (size_t i = 0; i < n; ++i) out.push_back({stops[i].color, *pos[i], stops[i].hint.value_or(0.5f)});
}

}  // namespace

PaintList build_paint_list(const UiTree& tree, const UiFrame& frame, TextPainter* text_painter) {
    PaintList list;
    const glm::vec2 viewport = tree.laid_out_viewport;
    // The fallback to 1 matters because the material size below is divided by the scale.
    const float scale = tree.laid_out_scale > 0.0f ? tree.laid_out_scale : 1.0f;
    for (UiNodeId id : frame.order) {
        const UiTreeNode& node = tree.nodes[id];
        const UiNodeFrame& f = frame.nodes[id];
        // Skips this node's items only; its children have their own entries in the order and are
        // judged by their own flags.
        if (!f.visible || f.clip.empty()) continue;
        const UiNodeData& d = node.data;
        const glm::vec2 size = node.computed.size;
        PaintItem base;
        base.node = id;
        base.transform = f.to_window;
        base.clip = f.clip;
        base.size = size;
        base.radii = resolve_radii(d.border_radius, size, viewport, scale);

        for (const ShadowStyle& shadow : d.box_shadow.shadows) {
            PaintItem item = base;
            item.kind = PaintKind::BoxShadow;
            item.offset = {resolve_length(shadow.x_offset, size.x, viewport, scale), resolve_length(shadow.y_offset, size.y, viewport, scale)};
            item.spread = resolve_length(shadow.spread_radius, size.x, viewport, scale);
            item.blur = resolve_length(shadow.blur_radius, size.x, viewport, scale);
            item.color = shadow.color;
            list.items.push_back(item);
        }
        const UiEdges& border = node.computed.border;
        const bool has_border = border.left + border.right + border.top + border.bottom > 0.0f;
        // A border alone is enough to need the rectangle, even with a transparent background.
        if (d.background.color.a > 0.0f || has_border) {
            PaintItem item = base;
            item.kind = PaintKind::Rect;
            item.color = d.background.color;
            item.border = border;
            item.border_color = d.border_color;
            list.items.push_back(item);
        }
        if (d.gradient.linear && !d.gradient.linear->stops.empty()) {
            PaintItem item = base;
            item.kind = PaintKind::LinearGradient;
            item.angle_degrees = d.gradient.linear->angle_degrees;
            const float a = d.gradient.linear->angle_degrees * 3.14159265f / 180.0f;
            // Length of the gradient line across the box at this angle: a 200x100 box gives 100 at
            // 0 degrees and 200 at 90, where a stop at 50 pixels lands on 0.25.
            const float line = std::fabs(size.x * std::sin(a)) + std::fabs(size.y * std::cos(a));
            item.stops_begin = static_cast<uint32_t>(list.stops.size());
            resolve_stops(d.gradient.linear->stops, line, viewport, scale, list.stops);
            item.stops_count = static_cast<uint32_t>(list.stops.size()) - item.stops_begin;
            list.items.push_back(item);
        }
        if (d.gradient.radial && !d.gradient.radial->stops.empty()) {
            PaintItem item = base;
            item.kind = PaintKind::RadialGradient;
            item.center = d.gradient.radial->center;
            item.stops_begin = static_cast<uint32_t>(list.stops.size());
            // Fixed stop lengths are measured against half the diagonal, wherever the centre lies:
            // 250 for a 300x400 box.
            resolve_stops(d.gradient.radial->stops, 0.5f * glm::length(size), viewport, scale, list.stops);
            item.stops_count = static_cast<uint32_t>(list.stops.size()) - item.stops_begin;
            list.items.push_back(item);
        }
        if (d.image && d.image->image_size) {  // drawn once loaded
            // The picture fills the content box, inside the border and the padding.
            const UiEdges& pad = node.computed.padding;
            const UiEdges inset{border.left + pad.left, border.right + pad.right, border.top + pad.top,
                                border.bottom + pad.bottom};
            PaintItem item = base;
            // The shift is applied inside the node's own space, so the inset follows its rotation
            // and scale.
            item.transform = base.transform.then(Affine2::translation({inset.left, inset.top}));
            item.size = glm::max(size - glm::vec2(inset.left + inset.right, inset.top + inset.bottom), glm::vec2(0.0f));
            // Each corner loses the larger of its two adjoining insets: radius 12 with insets 6
            // and 4 leaves 6, and insets beyond the radius leave a square corner.
            item.radii = {std::max(0.0f, base.radii.top_left - std::max(inset.left, inset.top)),
                          std::max(0.0f, base.radii.top_right - std::max(inset.right, inset.top)),
                          std::max(0.0f, base.radii.bottom_right - std::max(inset.right, inset.bottom)),
                          std::max(0.0f, base.radii.bottom_left - std::max(inset.left, inset.bottom))};
            item.kind = PaintKind::Image;
            item.image = d.image->image;
            item.color = d.image->tint;
            list.items.push_back(item);
        }
        if (d.material) {
            PaintItem item = base;
            item.kind = PaintKind::Material;
            item.material = *d.material;
            // For a material, offset carries the node's size in unscaled pixels: 200x100 at scale
            // 2 becomes 100x50.
            item.offset = size / scale;
            list.items.push_back(item);
        }
        if (d.text && text_painter && !d.text->text.empty()) {
            const UiEdges& pad = node.computed.padding;
            const glm::vec2 content_origin(border.left + pad.left, border.top + pad.top);
            // The unrounded width: rounding may take off the half pixel that keeps a measured line whole.
            const float box_width =
                std::max(0.0f, node.computed.unrounded_size.x - border.left - border.right - pad.left - pad.right);
            const uint32_t begin = static_cast<uint32_t>(list.glyphs.size());
            text_painter->glyphs(*d.text, d.text->font_size * scale, box_width, list.glyphs);
            // The count is the growth of the shared array, so the painter must only append to it.
            const uint32_t count = static_cast<uint32_t>(list.glyphs.size()) - begin;
            PaintItem item = base;
            item.kind = PaintKind::Glyphs;
            item.glyphs_begin = begin;
            item.glyphs_count = count;
            // The shadow reuses the same glyph range with another offset and colour, and is pushed
            // first so that the text covers it.
            if (d.text->shadow) {
                PaintItem shadow = item;
                shadow.offset = content_origin + d.text->shadow->offset * scale;
                shadow.color = d.text->shadow->color;
                list.items.push_back(shadow);
            }
            item.offset = content_origin;
            item.color = d.text->color;
            list.items.push_back(item);
        }
        if (d.outline) {
            PaintItem item = base;
            item.kind = PaintKind::Outline;
            item.outline_width = resolve_length(d.outline->width, size.x, viewport, scale);
            item.outline_offset = resolve_length(d.outline->offset, size.x, viewport, scale);
            item.color = d.outline->color;
            item.color.a = std::min(item.color.a, 1.0f);
            if (item.outline_width > 0.0f && item.color.a > 0.0f) list.items.push_back(item);
        }
    }
    return list;
}

}  // namespace engine
